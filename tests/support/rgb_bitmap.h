// True-color bitmaps from lists of pixels, palettes as lists of colors, and
// the error of a color reduction against its source, for the color tests and
// the color reduction benchmark.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"

namespace gif_test {

struct TRgb {
  uint8_t r, g, b;
  friend auto operator<=>(const TRgb&, const TRgb&) = default;
};

// A 24-bit bitmap of Pixels (rows top to bottom), then converted to Format.
std::unique_ptr<host::TBitmap> MakeBitmap(int32_t Width, int32_t Height, const std::vector<TRgb>& Pixels,
                                          host::TPixelFormat Format = host::pf24bit);
// A 24-bit bitmap of one color.
std::unique_ptr<host::TBitmap> MakeFilledBitmap(int32_t Width, int32_t Height, TRgb Color);
// The entries of a palette in order.
std::vector<TRgb> RgbEntries(host::HPALETTE Palette);
// The summed square error, over the three channels of every pixel, of an
// 8-bit reduction against its 24-bit source.
double SquareError(host::TBitmap& Source, host::TBitmap& Reduced);

}  // namespace gif_test
