// gifsmith: a command-line tool over the GIF library. Each subcommand lives
// in its own file and is listed in the table below.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "gif/version.h"
#include "platform/file_save.h"
#include "platform/sysutils.h"
#include "tools/subcommand.h"

namespace tool {

extern const TSubcommand InfoCommand;
extern const TSubcommand CopyCommand;
extern const TSubcommand EncodeCommand;

namespace {

constexpr const TSubcommand* subcommands[] = {&InfoCommand, &CopyCommand, &EncodeCommand};

void print_tool_help(std::ostream& Out) {
  Out << "usage: gifsmith COMMAND [OPTIONS] ARGS...\n"
         "\n"
         "commands:\n";
  for (const TSubcommand* command : subcommands) {
    std::string name = command->Name;
    name.resize(std::max<size_t>(name.size() + 2, 10), ' ');
    Out << "  " << name << command->Summary << '\n';
  }
  Out << "\n"
         "Run 'gifsmith COMMAND --help' for the options of a command, 'gifsmith --version' for the version.\n"
         "Exit status: 0 on success, 1 when the work fails, 2 for a wrong command line.\n";
}

const TSubcommand* find_subcommand(const std::string& Name) {
  for (const TSubcommand* command : subcommands)
    if (Name == command->Name) return command;
  return nullptr;
}

int run(const std::vector<std::string>& Args) {
  if (Args.empty()) {
    std::cerr << "gifsmith: missing command\n";
    print_tool_help(std::cerr);
    return ExitUsage;
  }
  if (Args[0] == "--help" || Args[0] == "-h" || Args[0] == "help") {
    print_tool_help(std::cout);
    return ExitSuccess;
  }
  if (Args[0] == "--version") {
    std::cout << "gifsmith " << GIFSMITH_VERSION << '\n';
    return ExitSuccess;
  }
  const TSubcommand* command = find_subcommand(Args[0]);
  if (command == nullptr) {
    std::cerr << "gifsmith: unknown command '" << Args[0] << "'\n"
              << "Try 'gifsmith --help'.\n";
    return ExitUsage;
  }
  const std::vector<std::string> rest(Args.begin() + 1, Args.end());
  if (WantsHelp(rest)) {
    std::cout << command->Help;
    return ExitSuccess;
  }
  try {
    return command->Run(rest, std::cout, std::cerr);
  } catch (const UsageError& e) {
    std::cerr << "gifsmith " << command->Name << ": " << e.what() << '\n'
              << "Try 'gifsmith " << command->Name << " --help'.\n";
    return ExitUsage;
  } catch (const host::Exception& e) {
    std::cerr << "gifsmith " << command->Name << ": " << e.Message << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "gifsmith " << command->Name << ": out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "gifsmith " << command->Name << ": " << e.what() << '\n';
  }
  return ExitFailure;
}

}  // namespace

}  // namespace tool

int main(int argc, char** argv) {
  // An interrupted save leaves no temporary file behind.
  host::RemoveTemporaryFilesOnSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tool::run(args);
}
