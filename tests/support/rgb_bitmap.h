// True-color test bitmaps made from a list of colors.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"

namespace gif_test {

struct TRgb {
  uint8_t R, G, B;
  friend auto operator<=>(const TRgb&, const TRgb&) = default;
};

// A Width x Height bitmap whose pixels, row by row from the top, are Pixels,
// converted to Format after it is filled.
std::unique_ptr<host::TBitmap> MakeBitmap(int32_t Width, int32_t Height, const std::vector<TRgb>& Pixels,
                                          host::TPixelFormat Format = host::pf24bit);

}  // namespace gif_test
