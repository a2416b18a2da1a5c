// Pixel values of bitmap records: the colors they stand for, the values that
// stand for colors, and rows of values read and written. Internal to the
// drawing interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/internal/objects.h"

namespace host::internal {

RGBQUAD quad(const PALETTEENTRY& e);
TColor color_of(const RGBQUAD& q);
// The colors an indexed bitmap's pixel values stand for.
std::vector<RGBQUAD> colors_of(const Bitmap& b);
// The index of the color nearest to c by squared RGB distance, the lowest
// index on ties.
uint32_t nearest(const std::vector<RGBQUAD>& colors, TColor c);
// The value an indexed bitmap stores for a color, Colors being colors_of(b):
// the nearest of them, except that a bitmap of the system palette's colors
// takes a static color (the first and last ten entries) by its static entry,
// so that black is 0 and white is 255 there as raster codes on indices need.
uint32_t index_for(const Bitmap& b, const std::vector<RGBQUAD>& colors, TColor c);

// One color channel of a direct-color pixel.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

Channel channel(uint32_t mask);

inline uint8_t decode(const Channel& c, uint32_t v) {
  if (c.bits == 0) return 0;
  uint32_t f = (v & c.mask) >> c.shift;
  if (c.bits >= 8) return uint8_t(f >> (c.bits - 8));
  // Repeat the field's bits so that the full field becomes 255.
  uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << c.bits) | f;
    filled += c.bits;
  }
  return uint8_t(out >> (filled - 8));
}

inline uint32_t encode(const Channel& c, uint8_t v) {
  if (c.bits == 0) return 0;
  const uint32_t f = c.bits >= 8 ? uint32_t(v) << (c.bits - 8) : uint32_t(v) >> (8 - c.bits);
  return (f << c.shift) & c.mask;
}

// The channels of a direct-color bitmap's pixels.
struct DirectFormat {
  Channel r, g, b;
  explicit DirectFormat(const Bitmap& bm) : r(channel(bm.masks[0])), g(channel(bm.masks[1])), b(channel(bm.masks[2])) {}
  TColor Decode(uint32_t v) const { return RGB(decode(r, v), decode(g, v), decode(b, v)); }
  uint32_t Encode(TColor c) const {
    return encode(r, GetRValue(c)) | encode(g, GetGValue(c)) | encode(b, GetBValue(c));
  }
};

bool same_masks(const Bitmap& a, const Bitmap& b);
bool same_colors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b);
// Bits of a pixel value that the bitmap keeps.
uint32_t value_mask(const Bitmap& b);
// The pixel value that stands for a color on a bitmap.
uint32_t value_of(const Bitmap& b, TColor c);
// The color a pixel value stands for.
TColor color_at(const Bitmap& b, uint32_t v);

// Reads the values of pixels xs[0..n) of row y.
void read_values(const Bitmap& b, int32_t y, const int32_t* xs, int32_t n, uint32_t* out);
// Writes values to pixels x0..x0+n of row y.
void write_values(Bitmap& b, int32_t y, int32_t x0, int32_t n, const uint32_t* v);

}  // namespace host::internal
