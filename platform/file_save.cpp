#include "platform/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>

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

// The temporary file of the save in progress, for the signal handler; only
// kept once a program asked for it.
std::atomic<bool> track_for_signals = false;
char pending_name[PATH_MAX + 1];
volatile std::sig_atomic_t pending = 0;

void remove_pending_and_end(int Signal) {
  if (pending != 0) ::unlink(pending_name);
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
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
    FHandle = ::mkstemp(FName.data());
    if (FHandle < 0) cannot_create(FileName, errno);
    if (track_for_signals && FName.size() <= PATH_MAX) {
      std::memcpy(pending_name, FName.c_str(), FName.size() + 1);
      pending = 1;
    }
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
    pending = 0;
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  void Write(const std::string& FileName, const std::function<void(TStream& Stream)>& Writer) {
    TFileStream stream(std::exchange(FHandle, -1), FileName);
    Writer(stream);
    stream.Flush();
    if (::fsync(stream.Handle()) != 0 && errno != EINVAL)
      throw EWriteError("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
    stream.Close();
    if (::rename(FName.c_str(), FTarget.c_str()) != 0) cannot_create(FileName, errno);
    FRenamed = true;
  }

 private:
  std::string FTarget;
  std::string FName;
  int FHandle = -1;
  bool FRenamed = false;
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
  track_for_signals = true;
  std::signal(SIGINT, remove_pending_and_end);
  std::signal(SIGTERM, remove_pending_and_end);
}

}  // namespace host
