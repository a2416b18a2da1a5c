// The safe save: what it does to each kind of path, and that every failure
// leaves the old file's bytes and no temporary file behind.
#include "platform/file_save.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/corpus.h"
#include "support/temp_folder.h"

namespace host {
namespace {

using gif_test::TTempFolder;
using TBytes = std::vector<uint8_t>;

const TBytes kOld = {'o', 'l', 'd'};
const TBytes kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

void write_bytes(TStream& Stream, const TBytes& Bytes) { Stream.WriteBuffer(Bytes.data(), int32_t(Bytes.size())); }

void save(const std::string& FileName, const TBytes& Bytes = kNew) {
  SaveFileSafely(FileName, [&](TStream& Stream) { write_bytes(Stream, Bytes); });
}

TBytes read(const std::string& FileName) { return gif_test::ReadFileBytes(FileName).value_or(TBytes{}); }

mode_t mode_of(const std::string& FileName) {
  struct stat info {};
  EXPECT_EQ(::lstat(FileName.c_str(), &info), 0) << FileName;
  return info.st_mode;
}

// Runs Body in a child process and returns its exit code (-1 when a signal
// ended it), so that limits and identities stay out of the test process.
int in_child(const std::function<int()>& Body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(Body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SaveFileSafely, ReplacesOrWritesEachKindOfPathAsItShould) {
  TTempFolder folder;
  // A new file gets the umask's mode; a file's mode is kept.
  save(folder.File("new.gif"));
  EXPECT_EQ(read(folder.File("new.gif")), kNew);
  folder.Write("mode.gif", kOld);
  ::chmod(folder.File("mode.gif").c_str(), 0640);
  save(folder.File("mode.gif"));
  EXPECT_EQ(read(folder.File("mode.gif")), kNew);
  EXPECT_EQ(mode_of(folder.File("mode.gif")) & 07777, 0640u);

  // A chain of relative symlinks stays; the file at its end is replaced.
  std::filesystem::create_directory(folder.Path() / "real");
  folder.Write("real/target.gif", kOld);
  std::filesystem::create_symlink("real/target.gif", folder.Path() / "link1");
  std::filesystem::create_symlink("link1", folder.Path() / "link2");
  save(folder.File("link2"));
  EXPECT_TRUE(S_ISLNK(mode_of(folder.File("link2"))));
  EXPECT_TRUE(S_ISLNK(mode_of(folder.File("link1"))));
  EXPECT_EQ(read(folder.File("real/target.gif")), kNew);

  // A hard link to a replaced file keeps the old bytes.
  folder.Write("linked.gif", kOld);
  std::filesystem::create_hard_link(folder.Path() / "linked.gif", folder.Path() / "hard.gif");
  save(folder.File("linked.gif"));
  EXPECT_EQ(read(folder.File("hard.gif")), kOld);

  // A FIFO is written in place and stays a FIFO.
  const std::string fifo = folder.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TBytes received;
  std::thread reader([&] { received = read(fifo); });
  save(fifo);
  reader.join();
  EXPECT_EQ(received, kNew);
  EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));

  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"hard.gif", "link1", "link2", "linked.gif", "mode.gif",
                                                        "new.gif", "pipe", "real"}));
}

// Each failure leaves the old bytes and no temporary file.
TEST(SaveFileSafely, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  TTempFolder folder;
  const std::string file = folder.Write("out.gif", kOld);

  // The writer fails half-way.
  EXPECT_THROW(SaveFileSafely(file,
                              [](TStream& Stream) {
                                write_bytes(Stream, kNew);
                                throw EWriteError("injected");
                              }),
               EWriteError);

  // The file system refuses more bytes than the limit: the write, the
  // flush or the close reports it.
  const int full = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      save(file, TBytes(100000, 'x'));
    } catch (const EWriteError&) {
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(full, 0);

  // A folder is no file.
  EXPECT_THROW(save(folder.Path().string()), EFCreateError);
  EXPECT_THROW(save(folder.File("missing/out.gif")), EFCreateError);

  EXPECT_EQ(read(file), kOld);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.gif"});
}

// A character device that accepts no bytes (as /dev/full does) is written
// in place, fails, and stays a device. Making one needs root.
TEST(SaveFileSafely, ADeviceIsWrittenInPlaceAndItsFailureReported) {
  TTempFolder folder;
  const std::string device = folder.File("full");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "cannot make a device here";
  EXPECT_THROW(save(device), EWriteError);
  EXPECT_TRUE(S_ISCHR(mode_of(device)));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"full"});
}

// Another user's read-only file in a folder anyone may write to: renaming
// over it would work, and is refused like opening it.
TEST(SaveFileSafely, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  TTempFolder folder;
  const std::string file = folder.Write("theirs.gif", kOld);
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ::chmod(file.c_str(), 0664);
  save(file);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(read(file), kNew);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

TEST(SaveFileSafely, AFileTheUserCannotWriteIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TTempFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  const std::string file = folder.Write("theirs.gif", kOld);
  ::chmod(file.c_str(), 0644);
  const int result = in_child([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    try {
      save(file);
    } catch (const EFCreateError& e) {
      return std::string(e.Message).find("Permission denied") != std::string::npos ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read(file), kOld);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"theirs.gif"});
}

// Ended by a signal: the signal's number; otherwise -1.
int signal_of_child(const std::function<int()>& Body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(Body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// A program that asked for it loses no temporary file to any of the
// signals, and the signal still ends it.
TEST(SaveFileSafely, ASignalDuringTheSaveRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE}) {
    TTempFolder folder;
    const std::string file = folder.Write("out.gif", kOld);
    const int ended_by = signal_of_child([&] {
      const rlimit no_core{0, 0};  // SIGQUIT's default action would dump one
      ::setrlimit(RLIMIT_CORE, &no_core);
      RemoveTemporaryFilesOnSignal();
      SaveFileSafely(file, [&](TStream& Stream) {
        write_bytes(Stream, kNew);
        std::raise(signal);
      });
      return 0;
    });
    EXPECT_EQ(ended_by, signal) << strsignal(signal);
    EXPECT_EQ(read(file), kOld) << strsignal(signal);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.gif"}) << strsignal(signal);
  }
}

// Saves on two threads at once: a signal removes both temporary files.
TEST(SaveFileSafely, ASignalRemovesTheTemporaryFilesOfEverySaveInProgress) {
  TTempFolder folder;
  const std::string first = folder.Write("first.gif", kOld);
  const std::string second = folder.File("second.gif");
  const int ended_by = signal_of_child([&] {
    RemoveTemporaryFilesOnSignal();
    std::mutex lock;
    std::condition_variable changed;
    bool first_writing = false;
    std::thread other([&] {
      SaveFileSafely(first, [&](TStream& Stream) {
        write_bytes(Stream, kNew);
        {
          const std::lock_guard guard(lock);
          first_writing = true;
        }
        changed.notify_all();
        // Waits for the signal, which ends the program.
        std::unique_lock wait(lock);
        changed.wait(wait, [] { return false; });
      });
    });
    {
      std::unique_lock wait(lock);
      changed.wait(wait, [&] { return first_writing; });
    }
    SaveFileSafely(second, [](TStream& Stream) {
      write_bytes(Stream, kNew);
      std::raise(SIGTERM);
    });
    other.join();
    return 0;
  });
  EXPECT_EQ(ended_by, SIGTERM);
  EXPECT_EQ(read(first), kOld);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"first.gif"});
}

// A handler of the program's own, and an ignored signal, stay as they are.
TEST(SaveFileSafely, TheProgramsOwnHandlersStay) {
  static volatile std::sig_atomic_t handled = 0;
  const int result = in_child([] {
    std::signal(SIGUSR1, [](int) { handled = 1; });
    std::signal(SIGHUP, SIG_IGN);
    RemoveTemporaryFilesOnSignal();
    std::raise(SIGUSR1);
    std::raise(SIGHUP);
    return handled == 1 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace host
