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

// Saves Image as FileName through the host's safe save (SaveFileSafely):
// the document is written to memory first, so a document that cannot be
// saved leaves FileName untouched. Throws ToolError for the document's
// failure and the host's file exceptions for the file's.
void SaveDocument(gif::TGIFImage& Image, const std::string& FileName);

// Writes Bytes as FileName in the same manner.
void WriteFileReplacing(const std::string& FileName, const std::vector<uint8_t>& Bytes);

}  // namespace tool
