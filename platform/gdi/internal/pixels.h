// Pixel values of bitmap records: the colors they stand for, the values that
// stand for colors, and rows of values read and written. Internal to the
// drawing interface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/internal/objects.h"

namespace host::internal {

RGBQUAD quad(const PALETTEENTRY& E);
TColor color_of(const RGBQUAD& Q);
// The colors an indexed bitmap's pixel values stand for.
std::vector<RGBQUAD> colors_of(const TBitmapRecord& B);
// The index of the color nearest to c by squared RGB distance, the lowest
// index on ties.
uint32_t nearest(const std::vector<RGBQUAD>& Colors, TColor C);
// The value an indexed bitmap stores for a color, Colors being colors_of(b):
// the nearest of them, except that a bitmap of the system palette's colors
// takes a static color (the first and last ten entries) by its static entry,
// so that black is 0 and white is 255 there as raster codes on indices need.
uint32_t index_for(const TBitmapRecord& B, const std::vector<RGBQUAD>& Colors, TColor C);

// One color channel of a direct-color pixel.
struct TChannel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

TChannel channel(uint32_t Mask);

inline uint8_t decode(const TChannel& C, uint32_t V) {
  if (C.bits == 0) return 0;
  uint32_t f = (V & C.mask) >> C.shift;
  if (C.bits >= 8) return uint8_t(f >> (C.bits - 8));
  // Repeat the field's bits so that the full field becomes 255.
  uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << C.bits) | f;
    filled += C.bits;
  }
  return uint8_t(out >> (filled - 8));
}

inline uint32_t encode(const TChannel& C, uint8_t V) {
  if (C.bits == 0) return 0;
  const uint32_t f = C.bits >= 8 ? uint32_t(V) << (C.bits - 8) : uint32_t(V) >> (8 - C.bits);
  return (f << C.shift) & C.mask;
}

// The channels of a direct-color bitmap's pixels.
struct TDirectFormat {
  TChannel r, g, b;
  explicit TDirectFormat(const TBitmapRecord& Bm)
      : r(channel(Bm.masks[0])), g(channel(Bm.masks[1])), b(channel(Bm.masks[2])) {}
  TColor Decode(uint32_t V) const { return RGB(decode(r, V), decode(g, V), decode(b, V)); }
  uint32_t Encode(TColor C) const {
    return encode(r, GetRValue(C)) | encode(g, GetGValue(C)) | encode(b, GetBValue(C));
  }
};

bool same_masks(const TBitmapRecord& A, const TBitmapRecord& B);
bool same_colors(const std::vector<RGBQUAD>& A, const std::vector<RGBQUAD>& B);
// Bits of a pixel value that the bitmap keeps.
uint32_t value_mask(const TBitmapRecord& B);
// The pixel value that stands for a color on a bitmap.
uint32_t value_of(const TBitmapRecord& B, TColor C);
// The color a pixel value stands for.
TColor color_at(const TBitmapRecord& B, uint32_t V);

// Reads the values of pixels xs[0..n) of row y.
void read_values(const TBitmapRecord& B, int32_t Y, const int32_t* Xs, int32_t N, uint32_t* Out);
// Writes values to pixels x0..x0+n of row y.
void write_values(TBitmapRecord& B, int32_t Y, int32_t X0, int32_t N, const uint32_t* V);

}  // namespace host::internal
