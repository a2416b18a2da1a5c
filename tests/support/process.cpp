/*
 * Starts a child process with its three standard streams redirected to files, waits for it, then
 * reads the output files back. The two Have functions tell whether peer programs can be used.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

extern char** environ;

namespace gif_test {

namespace {

std::string read_text(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TProgramResult RunProgram(const std::string& Program, const std::vector<std::string>& Args,
                          const std::vector<uint8_t>& Input) {
  // Output goes to files rather than pipes, so a chatty child can never
  // block on a full pipe while the parent waits for it.
  TTempFolder folder;
  const std::string out_path = folder.File("stdout");
  const std::string err_path = folder.File("stderr");
  const std::string in_path = folder.Write("stdin", Input);

  std::vector<std::string> argv_text = {Program};
  // The list is completed before pointers are taken, since growing it could move the strings. By
  // convention the program's own path comes first, and a null pointer ends the array.
  argv_text.insert(argv_text.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);

  TProgramResult result;
  // Without a child there is nothing to wait for, and exit_code keeps its -1.
  if (spawn_error != 0) {
    result.err = "cannot start " + Program;
    return result;
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so the call is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = read_text(out_path);
  result.err = read_text(err_path);
  return result;
}

bool HaveImageMagick() { return access(kImageMagickConvert, X_OK) == 0 && access(kImageMagickIdentify, X_OK) == 0; }

// Also false when the interpreter cannot be started, as -1 is not 0.
bool HavePillow() { return RunProgram(kPillowPython, {"-c", "import PIL"}).exit_code == 0; }

}  // namespace gif_test
