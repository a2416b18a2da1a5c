// Generated GIF content of the kinds the codec benchmarks measure: a
// photograph (plain and interlaced), flat screen content of few colors, a
// chart, animations (one with a global table and transparent frames, one with
// a local table per frame) and icons of 16 to 64 pixels. Only integer
// arithmetic and a fixed pseudo-random sequence go into the pixels, so every
// platform makes the same bytes; a test pins the encoder's output on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/gif_builder.h"

namespace gif_test {

struct TSampleFrame {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::vector<uint32_t> local_colors;  // 0xRRGGBB; empty: the frame uses the global table
  int32_t transparent_index = -1;      // -1: no transparency
  uint8_t disposal = 0;                // the graphic control's disposal method
  uint16_t delay = 0;                  // hundredths of a second
  TBytes pixels;                       // Width x Height indices, rows top to bottom
  // Bits per pixel of the frame's active table (1 to 8).
  int32_t Bits(const std::vector<uint32_t>& GlobalColors) const;
};

struct TSampleFile {
  std::string name;  // for example "photo_4000x3000"
  uint16_t width = 0, height = 0;
  std::vector<uint32_t> global_colors;  // a power of two of entries, or empty
  std::vector<TSampleFrame> frames;
  // Pixels of all frames.
  int64_t FramePixels() const;
};

enum class TSampleSize {
  Benchmark,  // a 12-megapixel photograph, 1080p screen content, long animations
  Test,       // the same kinds at a fraction of the size, for a quick test
};

// One file per kind; the icons come in the sizes 16, 32, 48 and 64.
std::vector<TSampleFile> SampleFiles(TSampleSize Size);

// The whole GIF file: header, screen, global table, per frame a graphic
// control extension (when the frame is transparent or has a delay or
// disposal), descriptor, local table and the LZW data of gif::TLZWEncoder;
// the trailer.
TBytes SampleGIF(const TSampleFile& File);

}  // namespace gif_test
