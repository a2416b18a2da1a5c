// Runs an LZW decoder over image data held in memory and records everything
// it does: the pixels, every warning and progress report in order, an
// exception, and where it left the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/format/internal/lzw_stream.h"
#include "support/gif_builder.h"

namespace gif_test {

struct TDecodeResult {
  bool allocated = false;
  std::vector<uint8_t> pixels;
  // "warning <sender class>: <message>" (the frame appears as TGIFFrame) and
  // "progress <percent>", in the order they arrived.
  std::vector<std::string> events;
  std::string exception;  // message of a GIFException, empty when none
  int64_t position = 0;   // of the stream afterwards

  friend bool operator==(const TDecodeResult&, const TDecodeResult&) = default;
};

using TDecodeFunction = void (*)(host::TStream& Stream, const gif::TLZWDecodeTarget& Target);

// Decodes Data (code size byte and chain, perhaps followed by other bytes)
// into a Width x Height buffer whose cleared value is Fill, followed by
// Slack bytes the decoder may overwrite. The buffer is handed out holding
// other values, so a decoder must set every pixel.
TDecodeResult Decode(TDecodeFunction Decoder, const TBytes& Data, int32_t Width, int32_t Height,
                     bool Interlaced = false, uint8_t Fill = 0, int32_t Slack = 0);

// A followed by B.
inline TBytes operator+(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// The code size byte and Codes, packed with the decoder's width schedule,
// as a chain of sub-blocks of BlockSize bytes.
TBytes ImageData(int MinCodeSize, const std::vector<uint16_t>& Codes, int BlockSize = 255);

}  // namespace gif_test
