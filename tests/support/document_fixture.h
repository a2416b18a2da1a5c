// Documents assembled in memory frame by frame, for tests that need exact
// bounds, pixels, tables and graphic control settings without writing the
// file bytes out.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/graphic_control_extension.h"

namespace gif_test {

// One frame of a fixture document, described fluently:
//   Frame(3, 1, {0, 1, 2}).At(2, 0).Transparent(1).Disposal(gif::dmBackground)
struct TFrameFixture {
  TFrameFixture& At(int32_t ALeft, int32_t ATop) {
    left = ALeft;
    top = ATop;
    return *this;
  }
  TFrameFixture& Transparent(int32_t Index) {
    transparent_index = Index;
    return *this;
  }
  TFrameFixture& Disposal(gif::TDisposalMethod Value) {
    disposal_method = Value;
    return *this;
  }
  TFrameFixture& Delay(uint16_t Value) {
    delay_time = Value;
    return *this;
  }
  TFrameFixture& Local(std::vector<uint32_t> Colors) {
    local_colors = std::move(Colors);
    return *this;
  }
  TFrameFixture& NoControl() {
    control = false;
    return *this;
  }

  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // Width x Height, row by row
  // A graphic control extension with these settings, unless Control is off.
  bool control = true;
  int32_t transparent_index = -1;  // -1 for none
  gif::TDisposalMethod disposal_method = gif::dmNone;
  uint16_t delay_time = 0;
  std::vector<uint32_t> local_colors;  // 0xRRGGBB; none uses the global table
};

// A frame at (0, 0) with a graphic control extension that sets nothing.
inline TFrameFixture Frame(int32_t Width, int32_t Height, std::vector<uint8_t> Pixels) {
  TFrameFixture frame;
  frame.width = Width;
  frame.height = Height;
  frame.pixels = std::move(Pixels);
  return frame;
}

// A document with a logical screen of Width x Height, a global table of
// GlobalColors (0xRRGGBB; none when empty) and the frames in order.
std::unique_ptr<gif::TGIFImage> MakeDocument(int32_t Width, int32_t Height, const std::vector<uint32_t>& GlobalColors,
                                             const std::vector<TFrameFixture>& Frames);

}  // namespace gif_test
