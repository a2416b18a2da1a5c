// Pictures as rows of colors, to compare what a picture box or a window shows
// with what the library draws and composes.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/bitmap.h"
#include "platform/colors.h"
#include "platform/graphic.h"

namespace gif {
class TGIFImage;
}

namespace gif_test {

struct TPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<host::TColor> colors;  // 0x00BBGGRR, row by row from the top
  friend bool operator==(const TPixels&, const TPixels&) = default;
};

// For failure messages, which would drown in every pixel: the size only.
std::ostream& operator<<(std::ostream& Out, const TPixels& Pixels);

// The pixels of a bitmap.
TPixels BitmapPixels(host::TBitmap& Bitmap);
// The area of Pixels at (Left, Top) of that size.
TPixels Crop(const TPixels& Pixels, int32_t Left, int32_t Top, int32_t Width, int32_t Height);
// What a picture box of Width x Height shows of Content: Content at the
// top-left corner, clipped, and Background where it does not reach.
TPixels InBox(const TPixels& Content, int32_t Width, int32_t Height, host::TColor Background);
// Graphic drawn still by the library at its own size over Background.
TPixels Drawn(host::TGraphic& Graphic, host::TColor Background);
// The frames of one pass of Document as its own renderer composes them
// over Background at the logical screen size: Document, animated and
// transparent, drawn once onto a canvas of that color, then stepped frame
// by frame. Document's animation is switched off again afterwards.
std::vector<TPixels> ComposedFrames(gif::TGIFImage& Document, host::TColor Background);

}  // namespace gif_test
