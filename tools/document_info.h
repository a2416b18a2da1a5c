// What `gifsmith info` reports about a document: a plain description taken
// from the loaded document, written as JSON or as a readable summary.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gif/format/document.h"
#include "tools/document_io.h"

namespace tool {

struct TGCEInfo {
  uint16_t Delay = 0;    // hundredths of a second
  uint8_t Disposal = 0;  // the three-bit field as stored, 0 to 7
  bool Transparent = false;
  uint8_t TransparentIndex = 0;
  bool UserInput = false;
};

// One extension of a frame. Type is "gce", "comment", "text", "loop",
// "application" or "unknown"; the other members hold what that type has.
struct TExtensionInfo {
  std::string Type;
  TGCEInfo GCE;                // gce
  std::string Text;            // comment, text: the lines joined by "\n"
  std::string Ident;           // loop, application: the 11 identifier bytes
  uint16_t Loops = 0;          // loop
  uint32_t BufferSize = 0;     // loop
  uint8_t Label = 0;           // unknown
  std::vector<uint8_t> Bytes;  // application, unknown: the data of the sub-blocks, joined
};

struct TFrameInfo {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Interlaced = false;
  std::vector<std::string> LocalColors;  // "#rrggbb"
  std::optional<TGCEInfo> GCE;           // the frame's graphic control extension
  std::vector<TExtensionInfo> Extensions;
  std::optional<uint64_t> PixelsHash;  // FNV-1a of the pixel buffer; none when the frame is empty
};

struct TDocumentInfo {
  std::string Version;            // the version the signature declares ("89a"), read from the file's bytes
  std::optional<uint16_t> Loops;  // of the first loop extension in any frame
  int64_t DelayTotal = 0;         // the frames' delays as stored, in hundredths of a second
  int64_t FileBytes = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BackgroundIndex = 0;
  int32_t Aspect = 0;
  std::vector<std::string> GlobalColors;  // "#rrggbb"
  std::vector<TFrameInfo> Frames;
  std::vector<TWarningRecord> Warnings;
};

// Bytes: the file Image was loaded from, for what the document does not
// keep (the declared version, the size).
TDocumentInfo DescribeDocument(gif::TGIFImage& Image, const std::vector<uint8_t>& Bytes,
                               std::vector<TWarningRecord> Warnings);

// A disposal method by name: none, keep, background, previous, undefined N.
std::string DisposalName(uint8_t Disposal);

// One JSON object and a line end.
void WriteInfoJson(const TDocumentInfo& Info, std::ostream& Out);
// A few lines per frame, for people.
void WriteInfoSummary(const TDocumentInfo& Info, std::string_view FileName, std::ostream& Out);

}  // namespace tool
