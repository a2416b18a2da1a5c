#include "tools/document_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/classes.h"
#include "platform/scope_exit.h"
#include "tools/subcommand.h"

namespace tool {

namespace {

std::string system_reason(int Error) { return std::generic_category().message(Error); }

// The temporary file that becomes the output: removed on destruction unless
// it was renamed into place.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& Target) : FTarget(Target) {
    const std::filesystem::path target(Target);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    FName = (folder / name).string();
    FHandle = ::mkstemp(FName.data());
    if (FHandle < 0) throw ToolError(Target + ": cannot create a temporary file: " + system_reason(errno));
    // mkstemp creates the file for the owner only; give it the permissions a
    // newly created file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(FHandle, 0666 & ~mask);
  }
  ~TTemporaryFile() {
    if (FHandle >= 0) ::close(FHandle);
    if (!FRenamed) ::unlink(FName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  void Write(const std::vector<uint8_t>& Bytes) {
    size_t done = 0;
    while (done < Bytes.size()) {
      const ssize_t n = ::write(FHandle, Bytes.data() + done, Bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("cannot write");
      done += size_t(n);
    }
  }

  void Commit() {
    if (::fsync(FHandle) != 0 && errno != EINVAL) Fail("cannot write");
    const int handle = FHandle;
    FHandle = -1;
    if (::close(handle) != 0) Fail("cannot write");
    if (::rename(FName.c_str(), FTarget.c_str()) != 0) Fail("cannot replace the file");
    FRenamed = true;
  }

 private:
  [[noreturn]] void Fail(const char* What) { throw ToolError(FTarget + ": " + What + ": " + system_reason(errno)); }

  std::string FTarget;
  std::string FName;
  int FHandle = -1;
  bool FRenamed = false;
};

}  // namespace

std::vector<TWarningRecord> LoadDocument(const std::string& FileName, gif::TGIFImage& Image) {
  std::error_code error;
  if (std::filesystem::is_directory(FileName, error)) throw ToolError(FileName + ": " + system_reason(EISDIR));
  // Open once ourselves for a plain reason ("No such file or directory",
  // "Permission denied") instead of the stream's longer message.
  if (std::FILE* probe = std::fopen(FileName.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    throw ToolError(FileName + ": " + system_reason(errno));
  }

  std::vector<TWarningRecord> warnings;
  // The handler refers to the local list: detach it on every exit.
  host::ScopeExit detach([&Image] { Image.OnWarning = nullptr; });
  Image.OnWarning = [&warnings](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    warnings.push_back({Sender != nullptr ? Sender->ClassName() : "", Message});
  };
  try {
    host::TFileStream stream(FileName, host::fmOpenRead | host::fmShareDenyWrite);
    Image.LoadFromStream(stream);
  } catch (const host::Exception& e) {
    throw ToolError(FileName + ": " + e.Message);
  }
  return warnings;
}

void SaveDocument(gif::TGIFImage& Image, const std::string& FileName) {
  host::TMemoryStream stream;
  try {
    Image.SaveToStream(stream);
  } catch (const host::Exception& e) {
    throw ToolError(FileName + ": " + e.Message);
  }
  WriteFileReplacing(FileName, stream.Bytes());
}

void WriteFileReplacing(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
  std::error_code error;
  if (std::filesystem::is_directory(FileName, error)) throw ToolError(FileName + ": " + system_reason(EISDIR));
  TTemporaryFile file(FileName);
  file.Write(Bytes);
  file.Commit();
}

}  // namespace tool
