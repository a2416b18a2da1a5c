// The tool and signals, run as a program: past a file size limit a save
// fails with "File too large" and leaves nothing; a signal that ends
// frames takes the frame files it wrote with it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_builder.h"
#include "support/temp_folder.h"

#ifndef GIFSMITH_TOOL_PATH
#error "the tests of the tool need GIFSMITH_TOOL_PATH"
#endif

namespace {

using namespace gif_test;

// The tool started with Args, its standard output and error read through
// pipes, under a file size limit of FileSizeLimit bytes when that is not 0.
class TToolProcess {
 public:
  TToolProcess(const std::vector<std::string>& Args, rlim_t FileSizeLimit = 0) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      const int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, STDIN_FILENO);
      if (FileSizeLimit != 0) {
        const rlimit limit{FileSizeLimit, FileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::vector<char*> argv{const_cast<char*>(GIFSMITH_TOOL_PATH)};
      for (const std::string& arg : Args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(GIFSMITH_TOOL_PATH, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    FOut = out[0];
    FErr = err[0];
  }
  ~TToolProcess() {
    if (FPid > 0 && !FWaited) {
      ::kill(FPid, SIGKILL);
      Wait();
    }
    if (FOut >= 0) ::close(FOut);
    if (FErr >= 0) ::close(FErr);
  }
  TToolProcess(const TToolProcess&) = delete;
  TToolProcess& operator=(const TToolProcess&) = delete;

  bool Started() const { return FPid > 0; }
  // Blocks until the program writes to standard output (or closes it);
  // whether it wrote.
  bool AwaitOutput() {
    char byte = 0;
    return ::read(FOut, &byte, 1) == 1;
  }
  void Signal(int Number) { ::kill(FPid, Number); }
  // Reads standard error to its end and waits for the program; the raw
  // wait status.
  int Wait() {
    char buffer[4096];
    for (ssize_t n; FErr >= 0 && (n = ::read(FErr, buffer, sizeof buffer)) > 0;) FErrText.append(buffer, size_t(n));
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FWaited = true;
    return status;
  }
  const std::string& ErrText() const { return FErrText; }

 private:
  pid_t FPid = -1;
  int FOut = -1;
  int FErr = -1;
  bool FWaited = false;
  std::string FErrText;
};

std::vector<std::string> entries(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// An animation of Count frames of 8 x 8 pixels, each a different picture.
TBytes long_animation(int Count) {
  TGIFBuilder gif;
  gif.Header().Screen(8, 8, 0x81).ColorTable({0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF});
  for (int i = 0; i < Count; ++i) {
    std::vector<uint8_t> pixels(64, uint8_t(i % 4));
    pixels[size_t(i % 64)] = uint8_t((i + 1) % 4);
    gif.GraphicControl(0x04, 1, 0).Frame(8, 8, pixels);
  }
  return gif.Trailer().Data();
}

// Past the file size limit the write fails: the tool reports it as its
// other errors, exits with status 1 and leaves neither the output nor its
// temporary file.
TEST(ToolSignals, AFileSizeLimitFailsTheSaveAndLeavesNothing) {
  TTempFolder folder;
  const std::string in = folder.Write("in.gif", long_animation(200));
  const std::string out = folder.File("out.gif");
  TToolProcess copy({"copy", in, out}, 1024);
  ASSERT_TRUE(copy.Started());
  const int status = copy.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(copy.ErrText(), "gifsmith copy: " + out + ": File too large\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"in.gif"});
}

// A signal in the middle of frames: the program ends by it, and the frame
// files it wrote are gone, while other files of the folder stay.
TEST(ToolSignals, ASignalEndingFramesRemovesTheFramesItWrote) {
  TTempFolder folder;
  const std::string in = folder.Write("in.gif", long_animation(3000));
  std::filesystem::create_directory(folder.Path() / "out");
  folder.Write("out/notes.txt", {'n'});
  for (const int signal : {SIGTERM, SIGINT}) {
    TToolProcess frames({"frames", in, folder.File("out")});
    ASSERT_TRUE(frames.Started());
    // Standard output is a pipe, so the lines arrive a buffer at a time:
    // by then many frames are written.
    ASSERT_TRUE(frames.AwaitOutput()) << strsignal(signal);
    frames.Signal(signal);
    const int status = frames.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal) << ": " << frames.ErrText();
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(entries(folder.Path() / "out"), std::vector<std::string>{"notes.txt"}) << strsignal(signal);
  }
}

}  // namespace
