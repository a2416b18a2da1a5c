// The tool's files: every file operand may be "-" for standard input or
// output; loading a GIF file into a document with its warnings recorded;
// saving so that a failure never leaves a partial file behind; and the
// refusal of an output that is one of the inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "tools/warnings.h"

namespace tool {

// "-" as an operand: standard input for an input, standard output for an
// output.
inline bool IsStandardStream(const std::string& FileName) { return FileName == "-"; }

// The name messages use: "standard input" or "standard output" for "-".
std::string DisplayName(const std::string& FileName, bool Output = false);

// The whole content of FileName, or of standard input for "-". A file that
// cannot be opened or read, or a folder, throws TToolError with the name and
// the reason.
std::vector<uint8_t> ReadInputFile(const std::string& FileName);

// Loads Bytes (read from FileName) into Image and returns the warnings in
// the order they arrived, a few of each kind (TWarningList); a file the
// library rejects throws TToolError.
TWarningList LoadDocument(const std::string& FileName, const std::vector<uint8_t>& Bytes, gif::TGIFImage& Image);
// Reads FileName (ReadInputFile) and loads it.
TWarningList LoadDocument(const std::string& FileName, gif::TGIFImage& Image);

// Where a frame of a document to save came from: the input as messages
// name it (DisplayName) and the frame's index there. An empty Source: a
// frame made by the tool itself.
struct TFrameOrigin {
  std::string source;
  int32_t frame = -1;
};

// The bytes of Image saved, for writing as FileName. Throws TToolError for
// the document's failure; pixels past their color table are reported
// against the input and the frame that hold them, which Origins gives for
// each frame of Image (by index; a frame beyond the list, or one without a
// source, is reported against FileName). The save's warnings (a graphic
// control in front of no image, which is not written) go to Warnings when it
// is given and the document has no handler of its own.
std::vector<uint8_t> SavedDocument(gif::TGIFImage& Image, const std::string& FileName,
                                   const std::vector<TFrameOrigin>& Origins, TWarningList* Warnings = nullptr);
// The same for a document that is Source loaded (frame i its frame i); an
// empty Source reports everything against FileName.
std::vector<uint8_t> SavedDocument(gif::TGIFImage& Image, const std::string& FileName, const std::string& Source = "",
                                   TWarningList* Warnings = nullptr);

// Saves Image as FileName ("-": standard output). The document is written to
// memory first (SavedDocument), so a document that cannot be saved leaves
// FileName untouched; a file is then written through the host's safe save
// (SaveFileSafely). Throws TToolError for the document's failure and for
// the file's, which reads "FILE: problem" as the read errors do.
void SaveDocument(gif::TGIFImage& Image, const std::string& FileName, const std::string& Source = "",
                  TWarningList* Warnings = nullptr);
void SaveDocument(gif::TGIFImage& Image, const std::string& FileName, const std::vector<TFrameOrigin>& Origins);

// Writes Bytes as FileName in the same manner.
void WriteOutputFile(const std::string& FileName, const std::vector<uint8_t>& Bytes);

// Refuses, before anything is written, an output that is one of the inputs
// (the same file by device and inode, whatever the names), and standard
// input given more than once. Throws TUsageError.
void CheckOperands(const std::string& Output, const std::vector<std::string>& Inputs);

}  // namespace tool
