// gifsmith: a command-line tool over the GIF library. Each subcommand lives
// in its own file and is listed in the table below.
#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "gif/version.h"
#include "platform/file_save.h"
#include "platform/sysutils.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

// A const object at namespace scope is private to its source file unless declared extern, so these
// declarations are what lets the table point at commands defined elsewhere.
extern const TSubcommand InfoCommand;
extern const TSubcommand CopyCommand;
extern const TSubcommand EncodeCommand;
extern const TSubcommand RenderCommand;
extern const TSubcommand FramesCommand;
extern const TSubcommand OptimizeCommand;
extern const TSubcommand EditCommand;

namespace {

// The order here is the order of the help listing. A new command needs both a declaration above
// and an entry here to be found.
constexpr const TSubcommand* kSubcommands[] = {&InfoCommand,   &CopyCommand,     &EncodeCommand, &RenderCommand,
                                               &FramesCommand, &OptimizeCommand, &EditCommand};

void print_tool_help(std::ostream& Out) {
  Out << "usage: gifsmith [--strict] COMMAND [OPTIONS] ARGS...\n"
         "\n"
         "commands:\n";
  for (const TSubcommand* command : kSubcommands) {
    std::string name = command->name;
    // Pads the name to ten columns, or to two past its end when it is longer: "copy" gets six
    // spaces, a name of nine letters gets two.
    name.resize(std::max<size_t>(name.size() + 2, 10), ' ');
    Out << "  " << name << command->summary << '\n';
  }
  Out << "\n"
         "Every file operand may be '-': standard input for an input, standard output for\n"
         "an output (gifsmith copy - out.gif, gifsmith copy in.gif -). An output is never\n"
         "one of the inputs, and replaces a file only once it is written completely.\n"
         "Warnings go to standard error as 'gifsmith COMMAND: FILE: warning: WHERE:\n"
         "problem', such as 'gifsmith copy: in.gif: warning: frame 3: premature end of\n"
         "data' (an option stands for FILE when it does nothing; WHERE is left out\n"
         "when the problem has no place in the file).\n"
         "\n"
         "options for every command:\n"
         "  --strict    exit with status 3 when there was any warning\n"
         "  -h, --help  show the help of the command\n"
         "\n"
         "Run 'gifsmith help COMMAND' (or 'gifsmith COMMAND --help') for the options of a\n"
         "command, 'gifsmith --version' (or -V, or version) for the version.\n"
         "Exit status: 0 on success, 1 when the work fails, 2 for a wrong command line,\n"
         "3 for a warning under --strict.\n";
}

// The match is exact and case-sensitive; null means no such command, which callers must check
// before using the result.
const TSubcommand* find_subcommand(const std::string& Name) {
  for (const TSubcommand* command : kSubcommands)
    if (Name == command->name) return command;
  return nullptr;
}

int unknown_command(const std::string& Name) {
  std::cerr << "gifsmith: unknown command '" << Name << "'\n"
            << "Try 'gifsmith --help'.\n";
  return kExitUsage;
}

// Takes the arguments by value because it strips --strict from its own copy. Requests for help or
// the version are answered before any command runs, and the result is the exit status of the
// process.
int run(std::vector<std::string> Args) {
  // --strict holds for every command, before or after its name.
  const auto options_end = std::find(Args.begin(), Args.end(), "--");
  // std::remove shifts the kept arguments forward and returns their new end, so the two ends
  // differ exactly when --strict was present. With "--strict copy a b" the command becomes the
  // first argument. Anything from "--" on is left alone, so an operand spelled --strict survives.
  const auto strict_end = std::remove(Args.begin(), options_end, "--strict");
  const bool strict = strict_end != options_end;
  Args.erase(strict_end, options_end);
  // Tested after the removal, so --strict on its own also counts as a missing command.
  if (Args.empty()) {
    std::cerr << "gifsmith: missing command\n";
    print_tool_help(std::cerr);
    return kExitUsage;
  }
  if (Args[0] == "--help" || Args[0] == "-h" || (Args[0] == "help" && Args.size() == 1)) {
    print_tool_help(std::cout);
    return kExitSuccess;
  }
  if (Args[0] == "help") {
    // A lone "help" has returned above, so a second argument exists here.
    const TSubcommand* command = find_subcommand(Args[1]);
    if (command == nullptr || Args.size() > 2) return unknown_command(Args[1]);
    std::cout << command->help;
    return kExitSuccess;
  }
  if (Args[0] == "--version" || Args[0] == "-V" || Args[0] == "version") {
    std::cout << "gifsmith " << GIFSMITH_VERSION << '\n';
    return kExitSuccess;
  }
  const TSubcommand* command = find_subcommand(Args[0]);
  if (command == nullptr) return unknown_command(Args[0]);
  const std::vector<std::string> rest(Args.begin() + 1, Args.end());
  // Help is looked for before the command runs, so asking for it starts no work even among other
  // arguments.
  if (WantsHelp(rest)) {
    std::cout << command->help;
    return kExitSuccess;
  }
  try {
    const int status = command->run(rest, std::cout, std::cerr);
    // The warnings are counted once the command has finished. Only a success turns into the
    // warning status; a failing command keeps its own.
    return status == kExitSuccess && strict && ReportedWarnings() > 0 ? kExitWarnings : status;
  } catch (const TUsageError& e) {
    std::cerr << "gifsmith " << command->name << ": " << e.what() << '\n'
              << "Try 'gifsmith " << command->name << " --help'.\n";
    return kExitUsage;
  } catch (const host::Exception& e) {
    std::cerr << "gifsmith " << command->name << ": " << e.Message << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "gifsmith " << command->name << ": out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "gifsmith " << command->name << ": " << e.what() << '\n';
  }
  // Reached from the handlers that only print a message; wrong usage has already returned its own
  // status.
  return kExitFailure;
}

}  // namespace

}  // namespace tool

int main(int argc, char** argv) {
  // An interrupted save leaves no temporary file behind; past the file size
  // limit the write fails (File too large) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // Set up before the command starts, so that it already holds for the first file saved.
  host::RemoveTemporaryFilesOnSignal();
  // The program's own name in argv[0] is dropped, which leaves the command or a global option
  // first.
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tool::run(args);
}
