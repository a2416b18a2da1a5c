// Loading a GIF file into a document with its warnings recorded, and saving
// a document so that a failure never leaves a partial file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/format/document.h"

namespace tool {

// A warning the document received while loading: the class name of the
// element that reported it, and the text.
struct TWarningRecord {
  std::string Sender;
  std::string Message;
};

// Loads FileName into Image and returns the warnings in the order they
// arrived. A file that cannot be opened or read, or that the library
// rejects, throws ToolError with the file name and the reason.
std::vector<TWarningRecord> LoadDocument(const std::string& FileName, gif::TGIFImage& Image);

// Saves Image as FileName. The bytes go to a temporary file in the same
// folder, which replaces FileName only when it is complete; on any failure
// the temporary file is removed and FileName is left as it was. Throws
// ToolError.
void SaveDocument(gif::TGIFImage& Image, const std::string& FileName);

// Replaces FileName by Bytes in the same manner.
void WriteFileReplacing(const std::string& FileName, const std::vector<uint8_t>& Bytes);

}  // namespace tool
