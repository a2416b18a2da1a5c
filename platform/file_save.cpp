#include "platform/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/scope_exit.h"

namespace host {

namespace {

[[noreturn]] void cannot_create(const std::string& FileName, int Error) {
  throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(Error));
}

// The path a chain of symlinks ends at (the path itself when it is none);
// the end may not exist yet.
std::string final_target(const std::string& FileName) {
  std::filesystem::path path = FileName;
  for (int depth = 0;; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path.string();
    if (depth == 40) cannot_create(FileName, ELOOP);
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) cannot_create(FileName, error.value());
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};

// Holds back the cleanup signals on this thread while it lives, so that a
// temporary file is made and recorded for the signal handler in one step.
class TCleanupSignalsHeld {
 public:
  TCleanupSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kCleanupSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &FBefore);
  }
  ~TCleanupSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
  TCleanupSignalsHeld(const TCleanupSignalsHeld&) = delete;
  TCleanupSignalsHeld& operator=(const TCleanupSignalsHeld&) = delete;

 private:
  sigset_t FBefore;
};

// The temporary files of the saves in progress, for the signal handler: a
// fixed table that normal code writes under a lock and the handler reads
// without one. A slot's sequence number is odd while its name is written
// and even otherwise, and its name counts only while it is in use; the
// handler copies a name and keeps the copy only when the sequence number did
// not change meanwhile. Every access is sequentially consistent, so that
// order holds without fences. Saves beyond the table's size work the same, only a
// signal does not remove their temporary files.
constexpr size_t kTemporarySlots = 64;

struct TTemporarySlot {
  std::atomic<uint32_t> sequence = 0;
  std::atomic<bool> used = false;
  std::array<std::atomic<char>, PATH_MAX + 1> name{};
};

struct TTemporaryTable {
  std::mutex lock;  // taken by normal code only
  std::array<TTemporarySlot, kTemporarySlots> slots;
};

TTemporaryTable& temporary_table() {
  static TTemporaryTable instance;
  return instance;
}

// Records Name in a free slot; the slot, or none when the table is full or
// the name too long.
TTemporarySlot* track_temporary(const std::string& Name) {
  if (Name.size() > PATH_MAX) return nullptr;
  TTemporaryTable& table = temporary_table();
  const std::lock_guard guard(table.lock);
  for (TTemporarySlot& slot : table.slots) {
    if (slot.used.load(std::memory_order_relaxed)) continue;
    slot.sequence.fetch_add(1);
    for (size_t i = 0; i <= Name.size(); ++i) slot.name[i].store(Name.c_str()[i]);
    slot.used.store(true);
    slot.sequence.fetch_add(1);
    return &slot;
  }
  return nullptr;
}

void untrack_temporary(TTemporarySlot* Slot) {
  if (Slot == nullptr) return;
  const std::lock_guard guard(temporary_table().lock);
  Slot->sequence.fetch_add(1);
  Slot->used.store(false);
  Slot->sequence.fetch_add(1);
}

// Async-signal-safe: atomics, unlink and the program's own cleanup.
std::atomic<void (*)()> signal_cleanup = nullptr;

void remove_temporary_files() {
  for (TTemporarySlot& slot : temporary_table().slots) {
    const uint32_t before = slot.sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0 || !slot.used.load(std::memory_order_relaxed)) continue;
    char name[PATH_MAX + 1];
    for (size_t i = 0; i < sizeof name; ++i)
      if ((name[i] = slot.name[i].load(std::memory_order_relaxed)) == '\0') break;
    name[PATH_MAX] = '\0';
    if (slot.sequence.load(std::memory_order_relaxed) == before) ::unlink(name);
  }
}

// Installed with SA_RESETHAND: the signal's default action ends the program
// once the handler returns with the signal raised again.
void remove_temporary_files_and_end(int Signal) {
  const int saved_errno = errno;
  remove_temporary_files();
  if (void (*cleanup)() = signal_cleanup.load()) cleanup();
  std::raise(Signal);
  errno = saved_errno;
}

// The owner and group a replacement file takes over from the file it
// replaces.
struct TOwner {
  uid_t User;
  gid_t Group;
};

// A temporary file beside Target, removed on destruction unless renamed
// over Target.
class TTemporaryFile {
 public:
  TTemporaryFile(const std::string& FileName, const std::string& Target, mode_t Mode,
                 std::optional<TOwner> Owner = std::nullopt)
      : FTarget(Target) {
    const std::filesystem::path target(Target);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    FName = (folder / name).string();
    int error = 0;
    {
      const TCleanupSignalsHeld held;
      FHandle = ::mkstemp(FName.data());
      if (FHandle < 0)
        error = errno;
      else
        FSlot = track_temporary(FName);
    }
    if (FHandle < 0) cannot_create(FileName, error);
    // The old file's owner and group, as far as this user may give them
    // (root: both; others: a group they belong to), before the mode, which
    // a change of owner may clear bits of.
    if (Owner && ::fchown(FHandle, Owner->User, Owner->Group) != 0)
      static_cast<void>(::fchown(FHandle, uid_t(-1), Owner->Group));
    ::fchmod(FHandle, Mode);
  }
  ~TTemporaryFile() {
    if (FHandle >= 0) ::close(FHandle);
    if (!FRenamed) ::unlink(FName.c_str());
    untrack_temporary(FSlot);
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  void Write(const std::string& FileName, const std::function<void(TStream& Stream)>& Writer) {
    TFileStream stream(std::exchange(FHandle, -1), FileName);
    Writer(stream);
    stream.Flush();
    if (::fsync(stream.Handle()) != 0 && errno != EINVAL) {
      const int error = errno;
      throw EWriteError("Cannot write file \"" + FileName + "\". " + std::strerror(error), error);
    }
    stream.Close();
    if (::rename(FName.c_str(), FTarget.c_str()) != 0) cannot_create(FileName, errno);
    FRenamed = true;
    untrack_temporary(std::exchange(FSlot, nullptr));
  }

 private:
  std::string FTarget;
  std::string FName;
  int FHandle = -1;
  bool FRenamed = false;
  TTemporarySlot* FSlot = nullptr;  // not owned: the name's entry in the signal handler's table
};

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void SaveFileSafely(const std::string& FileName, const std::function<void(TStream& Stream)>& Write) {
  const std::string target = final_target(FileName);
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) cannot_create(FileName, errno);
    TTemporaryFile(FileName, target, new_file_mode()).Write(FileName, Write);
    return;
  }
  if (S_ISDIR(info.st_mode)) cannot_create(FileName, EISDIR);
  // Opening for writing changes nothing yet, and answers whether the user
  // may write here at all (renaming over the file would not ask).
  const int handle = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (handle < 0) cannot_create(FileName, errno);
  if (!S_ISREG(info.st_mode)) {
    // A FIFO, a device or a terminal: it is the destination itself.
    TFileStream stream(handle, FileName);
    Write(stream);
    stream.Close();
    return;
  }
  ::close(handle);
  TTemporaryFile(FileName, target, info.st_mode & 07777, TOwner{info.st_uid, info.st_gid}).Write(FileName, Write);
}

void RemoveTemporaryFilesOnSignal() {
  // Made now: the handler must not be the first to touch it.
  temporary_table();
  for (const int signal : kCleanupSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0)
      continue;
    struct sigaction action {};
    action.sa_handler = remove_temporary_files_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

void SetSignalCleanup(void (*Cleanup)()) { signal_cleanup.store(Cleanup); }

}  // namespace host
