// Runs the tool's subcommands in-process on the input as the tool gets it, a
// file it loads itself, at the library's own limits and within the time
// budget of fuzz_support.h: info --json, copy, render, frames into a folder,
// optimize with the phases the input's length picks, and edit with options
// picked the same way. Their files go to a temporary folder removed after
// each input, their text to memory. A command may fail the way the tool
// reports a failure (a file the library rejects, a picture too large to
// draw, no memory); it must not throw anything else,
// and the files copy, optimize and edit write must load again.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "support/temp_folder.h"
#include "tools/document_io.h"
#include "tools/subcommand.h"

namespace tool {

extern const TSubcommand InfoCommand;
extern const TSubcommand CopyCommand;
extern const TSubcommand RenderCommand;
extern const TSubcommand FramesCommand;
extern const TSubcommand OptimizeCommand;
extern const TSubcommand EditCommand;

}  // namespace tool

namespace {

// Runs Command on Args as the tool does; true when it succeeded, false when
// it failed as the tool expects a command to fail.
bool run_command(const tool::TSubcommand& Command, const std::vector<std::string>& Args) {
  std::ostringstream out;
  std::ostringstream err;
  try {
    const int status = Command.run(Args, out, err);
    FUZZ_CHECK(status == tool::kExitSuccess);
  } catch (const tool::TUsageError& e) {
    std::fprintf(stderr, "fuzz: gifsmith %s refused the command line: %s\n", Command.name, e.what());
    std::abort();
  } catch (const tool::TToolError&) {
    return false;
  } catch (const host::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz: gifsmith %s threw %s\n", Command.name, e.what());
    std::abort();
  }
  return true;
}

// A file the tool wrote must load again.
void check_loads(const std::string& FileName) {
  gif::TGIFImage image;
  try {
    tool::LoadDocument(FileName, image);
  } catch (const tool::TToolError& e) {
    std::fprintf(stderr, "fuzz: %s\n", e.what());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fuzz::TInputDeadline deadline;
  const gif_test::TTempFolder folder;
  const std::string in = folder.Write("in.gif", std::vector<uint8_t>(Data, Data + Size));

  run_command(tool::InfoCommand, {"--json", in});

  const std::string copy = folder.File("copy.gif");
  if (run_command(tool::CopyCommand, {in, copy})) check_loads(copy);

  run_command(tool::RenderCommand, {in, "-o", folder.File("render.png")});
  run_command(tool::FramesCommand, {in, folder.File("frames")});

  std::vector<std::string> optimize;
  size_t phases = Size;
  for (const char* phase : {"--crop", "--merge", "--cleanup", "--colormap", "--keep-metadata"}) {
    if (phases & 1) optimize.push_back(phase);
    phases >>= 1;
  }
  const std::string optimized = folder.File("optimized.gif");
  optimize.insert(optimize.end(), {in, "-o", optimized});
  if (run_command(tool::OptimizeCommand, optimize)) check_loads(optimized);

  // Editing composes every frame a few times: passes of a few million pixels
  // keep it within the time of the other commands.
  std::vector<std::string> edit = {"--max-pass-pixels", "4194304"};
  size_t options = Size >> 5;
  for (const std::vector<std::string>& option : std::vector<std::vector<std::string>>{
           {"--reverse"}, {"--crop", "0,0,1,1"}, {"--resize", "7x"}, {"--delay", "5"}, {"--disposal", "keep"}}) {
    if (options & 1) edit.insert(edit.end(), option.begin(), option.end());
    options >>= 1;
  }
  const std::string edited = folder.File("edited.gif");
  edit.insert(edit.end(), {in, "-o", edited});
  if (run_command(tool::EditCommand, edit)) check_loads(edited);
  return 0;
}
