#include "tools/document_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/classes.h"
#include "platform/file_save.h"
#include "platform/scope_exit.h"
#include "tools/subcommand.h"

namespace tool {

namespace {

std::string system_reason(int Error) { return std::generic_category().message(Error); }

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
  host::SaveFileSafely(FileName, [&Bytes](host::TStream& Stream) {
    for (size_t done = 0; done < Bytes.size();) {
      const auto n = int32_t(std::min<size_t>(Bytes.size() - done, 1 << 20));
      Stream.WriteBuffer(Bytes.data() + done, n);
      done += size_t(n);
    }
  });
}

}  // namespace tool
