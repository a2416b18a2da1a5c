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
    Left = ALeft;
    Top = ATop;
    return *this;
  }
  TFrameFixture& Transparent(int32_t Index) {
    TransparentIndex = Index;
    return *this;
  }
  TFrameFixture& Disposal(gif::TDisposalMethod Value) {
    DisposalMethod = Value;
    return *this;
  }
  TFrameFixture& Delay(uint16_t Value) {
    DelayTime = Value;
    return *this;
  }
  TFrameFixture& Local(std::vector<uint32_t> Colors) {
    LocalColors = std::move(Colors);
    return *this;
  }
  TFrameFixture& NoControl() {
    Control = false;
    return *this;
  }

  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;  // Width x Height, row by row
  // A graphic control extension with these settings, unless Control is off.
  bool Control = true;
  int32_t TransparentIndex = -1;  // -1 for none
  gif::TDisposalMethod DisposalMethod = gif::dmNone;
  uint16_t DelayTime = 0;
  std::vector<uint32_t> LocalColors;  // 0xRRGGBB; none uses the global table
};

// A frame at (0, 0) with a graphic control extension that sets nothing.
inline TFrameFixture Frame(int32_t Width, int32_t Height, std::vector<uint8_t> Pixels) {
  TFrameFixture frame;
  frame.Width = Width;
  frame.Height = Height;
  frame.Pixels = std::move(Pixels);
  return frame;
}

// A document with a logical screen of Width x Height, a global table of
// GlobalColors (0xRRGGBB; none when empty) and the frames in order.
std::unique_ptr<gif::TGIFImage> MakeDocument(int32_t Width, int32_t Height, const std::vector<uint32_t>& GlobalColors,
                                             const std::vector<TFrameFixture>& Frames);

}  // namespace gif_test
