/*
 * Moves whole files between disk or the standard streams and GIF documents, turning library and
 * system failures into TToolError with a name in front. Input is read into memory first and
 * decoded from there; output is encoded into memory first and then written by WriteOutputFile, so
 * a document that cannot be encoded does not reach the output file. During a load, and during a
 * save that collects, the document's OnWarning handler points at a list owned by the function or
 * its caller, and a scope guard removes it on every way out. CheckOperands belongs before both,
 * while nothing has been read or written.
 */
#include "tools/document_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "gif/format/exception.h"
#include "gif/format/messages.h"
#include "platform/classes.h"
#include "platform/file_save.h"
#include "platform/scope_exit.h"
#include "tools/subcommand.h"
#include "tools/warnings.h"

namespace tool {

namespace {

// The generic category gives the text for an errno value.
std::string system_reason(int Error) { return std::generic_category().message(Error); }

// The reason a file exception of the host gives after its file's name, as in
// 'Cannot create file "out.gif". No such file or directory'; the whole
// message when it has no such form.
std::string file_error_reason(const std::string& Message) {
  // For 'Cannot create file "out.gif". No such file or directory' name_start is 13, name_end is 27
  // and the reason starts at 30. The search for the end runs from the back, so quotes and dots
  // inside the file name do not cut it short.
  constexpr std::string_view kNameEnd = "\". ";
  const size_t name_start = Message.find(" file \"");
  const size_t name_end = name_start == std::string::npos ? name_start : Message.rfind(kNameEnd);
  if (name_end == std::string::npos || name_end < name_start) return Message;
  return Message.substr(name_end + kNameEnd.size());
}

}  // namespace

std::string DisplayName(const std::string& FileName, bool Output) {
  if (!IsStandardStream(FileName)) return FileName;
  return Output ? "standard output" : "standard input";
}

std::vector<uint8_t> ReadInputFile(const std::string& FileName) {
  if (IsStandardStream(FileName)) {
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw TToolError("standard input: cannot read");
    return bytes;
  }
  std::error_code error;
  // A folder is tested first because opening one for reading can succeed on Linux. The overload
  // with an error code does not throw; a missing file gives false here and then fails at the open
  // below, which reports the reason.
  if (std::filesystem::is_directory(FileName, error)) throw TToolError(FileName + ": " + system_reason(EISDIR));
  std::ifstream file(FileName, std::ios::binary);
  if (!file) throw TToolError(FileName + ": " + system_reason(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw TToolError(FileName + ": cannot read: " + system_reason(errno));
  return bytes;
}

// The handler records where a warning belongs at the moment it arrives, while Sender is there to
// be asked. The list is declared before the guard, so the guard is destroyed first and the handler
// is gone before the list is.
TWarningList LoadDocument(const std::string& FileName, const std::vector<uint8_t>& Bytes, gif::TGIFImage& Image) {
  TWarningList warnings;
  // The handler refers to the local list: detach it on every exit.
  host::TScopeExit detach([&Image] { Image.OnWarning = nullptr; });
  Image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
    warnings.Add({Sender != nullptr ? Sender->ClassName() : "", Message, WarningPlace(Image, Sender)});
  };
  try {
    host::TMemoryStream stream(Bytes);
    Image.LoadFromStream(stream);
  } catch (const host::Exception& e) {
    // The library's message does not name the file, so the name is put in front here.
    throw TToolError(DisplayName(FileName) + ": " + e.Message);
  }
  return warnings;
}

TWarningList LoadDocument(const std::string& FileName, gif::TGIFImage& Image) {
  return LoadDocument(FileName, ReadInputFile(FileName), Image);
}

namespace {

// The first frame with a pixel the writer cannot encode: at or past its
// local table's count, else past 2 to the document's bits per pixel.
int32_t frame_beyond_its_colors(const gif::TGIFImage& Image) {
  // Called after a save has failed, to find the frame to blame. It follows the choice of table in
  // the comment above: with a local table of 4 colors a pixel of 4 is already too high; without
  // one and with 3 bits per pixel the limit is 8.
  const gif::TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const gif::TGIFFrame& frame = *frames.GetFrame(i);
    // max_element is dereferenced below, which needs at least one pixel.
    if (frame.GetEmpty()) continue;
    const int32_t local = frame.GetColorMap()->GetCount();
    const int32_t colors = local > 0 ? local : 1 << Image.GetBitsPerPixel();
    if (*std::max_element(frame.GetData(), frame.GetData() + frame.GetDataSize()) >= colors) return i;
  }
  // No such frame; the caller then falls back to the output's name.
  return -1;
}

}  // namespace

std::vector<uint8_t> SavedDocument(gif::TGIFImage& Image, const std::string& FileName,
                                   const std::vector<TFrameOrigin>& Origins, TWarningList* Warnings) {
  host::TMemoryStream stream;
  // A handler the caller has set is left in place and gets the warnings itself; the guard below
  // likewise removes just a handler set here.
  const bool collect = Warnings != nullptr && !Image.OnWarning;
  if (collect)
    Image.OnWarning = [&](host::TObject* Sender, gif::TGIFSeverity, const std::string& Message) {
      Warnings->Add({Sender != nullptr ? Sender->ClassName() : "", Message, WarningPlace(Image, Sender)});
    };
  const host::TScopeExit detach([&] {
    if (collect) Image.OnWarning = nullptr;
  });
  // The narrower GIFException is caught first, since its message id is needed to tell a color
  // failure from the rest.
  try {
    Image.SaveToStream(stream);
  } catch (const gif::GIFException& e) {
    // Pixels past their colors are the input's fault: name it and the frame.
    const int32_t frame = e.GetMessageId() == gif::sInvalidColor ? frame_beyond_its_colors(Image) : -1;
    // Both tests matter: the list may be shorter than the frames, and an entry may have an empty
    // source for a frame the tool made.
    if (frame >= 0 && size_t(frame) < Origins.size() && !Origins[size_t(frame)].source.empty()) {
      const TFrameOrigin& origin = Origins[size_t(frame)];
      throw TToolError(origin.source + ": frame " + std::to_string(origin.frame) + ": " + WarningText(e.Message) +
                       ", so it cannot be written as " + DisplayName(FileName, true));
    }
    throw TToolError(DisplayName(FileName, true) + ": " + e.Message);
  } catch (const host::Exception& e) {
    throw TToolError(DisplayName(FileName, true) + ": " + e.Message);
  }
  return stream.Bytes();
}

std::vector<uint8_t> SavedDocument(gif::TGIFImage& Image, const std::string& FileName, const std::string& Source,
                                   TWarningList* Warnings) {
  std::vector<TFrameOrigin> origins;
  // With no source the list stays empty, and every failure is reported against FileName.
  if (!Source.empty())
    for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) origins.push_back({DisplayName(Source), i});
  return SavedDocument(Image, FileName, origins, Warnings);
}

void SaveDocument(gif::TGIFImage& Image, const std::string& FileName, const std::string& Source,
                  TWarningList* Warnings) {
  // The argument is evaluated before the call, so encoding has finished, or thrown, before the
  // output is opened.
  WriteOutputFile(FileName, SavedDocument(Image, FileName, Source, Warnings));
}

void SaveDocument(gif::TGIFImage& Image, const std::string& FileName, const std::vector<TFrameOrigin>& Origins) {
  WriteOutputFile(FileName, SavedDocument(Image, FileName, Origins));
}

void WriteOutputFile(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
  if (IsStandardStream(FileName)) {
    // The bytes go out through stdio, so text waiting in cout is sent first to keep the order.
    std::cout.flush();
    // Flushing here brings out errors that buffering would otherwise hide until exit, such as a
    // full disk or a closed pipe.
    if (std::fwrite(Bytes.data(), 1, Bytes.size(), stdout) != Bytes.size() || std::fflush(stdout) != 0)
      throw TToolError("standard output: cannot write: " + system_reason(errno));
    return;
  }
  try {
    host::SaveFileSafely(FileName, [&Bytes](host::TStream& Stream) {
      for (size_t done = 0; done < Bytes.size();) {
        // WriteBuffer is given a 32-bit count, so the data goes in pieces of at most 1 MiB: 2.5
        // MiB takes two full pieces and one of half a MiB.
        const auto n = int32_t(std::min<size_t>(Bytes.size() - done, 1 << 20));
        Stream.WriteBuffer(Bytes.data() + done, n);
        done += size_t(n);
      }
    });
  } catch (const host::EWriteError& e) {
    // The system's error code gives the reason when there is one; otherwise it is cut out of the
    // message text.
    throw TToolError(FileName + ": " + (e.ErrorCode != 0 ? system_reason(e.ErrorCode) : file_error_reason(e.Message)));
  } catch (const host::EFCreateError& e) {
    throw TToolError(FileName + ": " + file_error_reason(e.Message));
  }
}

void CheckOperands(const std::string& Output, const std::vector<std::string>& Inputs) {
  if (std::count_if(Inputs.begin(), Inputs.end(), IsStandardStream) > 1)
    throw TUsageError("standard input ('-') can be read only once");
  struct stat out {};
  // An output that does not exist yet cannot be one of the inputs, so a failing stat ends the
  // check.
  if (IsStandardStream(Output) || ::stat(Output.c_str(), &out) != 0) return;
  for (const std::string& input : Inputs) {
    struct stat in {};
    // stat follows symlinks, so a link to an input counts as that input. An input that cannot be
    // examined is passed over here; reading it reports the problem.
    if (!IsStandardStream(input) && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
      throw TUsageError("the output '" + Output + "' is also an input ('" + input + "'); choose another output");
  }
}

}  // namespace tool
