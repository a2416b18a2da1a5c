// Frames built in memory for the tests of rendering and drawing, and
// canvases to draw them on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "platform/bitmap.h"

namespace gif_test {

inline constexpr host::TColor kRed = host::RGB(255, 0, 0);
inline constexpr host::TColor kGreen = host::RGB(0, 255, 0);
inline constexpr host::TColor kBlue = host::RGB(0, 0, 255);
inline constexpr host::TColor kWhite = host::RGB(255, 255, 255);

// A frame of Image (which owns it) of the given size, local colors and
// pixels (row after row).
gif::TGIFFrame* MakeFrame(gif::TGIFImage& Image, int Width, int Height, const std::vector<gif::TGraphicsColor>& Colors,
                          const std::vector<uint8_t>& Pixels);

// Gives Frame a graphic control extension with Index as its transparent
// color.
void SetTransparentIndex(gif::TGIFFrame* Frame, uint8_t Index);

// The color each pixel of a patterned canvas starts with: every pixel its
// own, none of them a color the fixtures' frames use.
host::TColor PatternColor(int32_t X, int32_t Y);

// A 32-bit bitmap of the given size whose pixels are PatternColor.
std::unique_ptr<host::TBitmap> PatternCanvas(int32_t Width, int32_t Height);

// The colors of a bitmap's pixels, row after row.
std::vector<host::TColor> PixelColors(host::TBitmap& Bitmap);

// The colors of a Width x Height canvas, row after row, as ColorAt(x, y)
// gives them.
template <typename Fn>
std::vector<host::TColor> CanvasColors(int32_t Width, int32_t Height, Fn ColorAt) {
  std::vector<host::TColor> colors;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) colors.push_back(ColorAt(x, y));
  return colors;
}

}  // namespace gif_test
