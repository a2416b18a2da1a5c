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
  uint16_t delay = 0;    // hundredths of a second
  uint8_t disposal = 0;  // the three-bit field as stored, 0 to 7
  bool transparent = false;
  uint8_t transparent_index = 0;
  bool user_input = false;
};

// One extension of a frame. Type is "gce", "comment", "text", "loop",
// "application" or "unknown"; the other members hold what that type has.
struct TExtensionInfo {
  std::string type;
  TGCEInfo gce;                // gce
  std::string text;            // comment, text: the lines joined by "\n"
  std::string ident;           // loop, application: the 11 identifier bytes
  uint16_t loops = 0;          // loop
  uint32_t buffer_size = 0;    // loop
  uint8_t label = 0;           // unknown
  std::vector<uint8_t> bytes;  // application, unknown: the data of the sub-blocks, joined
};

struct TFrameInfo {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool interlaced = false;
  std::vector<std::string> local_colors;  // "#rrggbb"
  std::optional<TGCEInfo> gce;            // the frame's graphic control extension
  std::vector<TExtensionInfo> extensions;
  std::optional<uint64_t> pixels_hash;  // FNV-1a of the pixel buffer; none when the frame is empty
};

struct TDocumentInfo {
  std::string version;            // the version the signature declares ("89a"), read from the file's bytes
  std::optional<uint16_t> loops;  // of the first loop extension in any frame
  int64_t delay_total = 0;        // the frames' delays as stored, in hundredths of a second
  int64_t file_bytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t background_index = 0;
  int32_t aspect = 0;
  std::vector<std::string> global_colors;  // "#rrggbb"
  std::vector<TFrameInfo> frames;
  std::vector<TWarningRecord> warnings;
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
