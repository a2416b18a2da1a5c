/*
 * Builds 24-bit bitmaps from colors and measures how far a reduced bitmap is from its source. Both
 * bitmap makers share rgb_bitmap and differ in the function that supplies the color of a pixel.
 */
#include "support/rgb_bitmap.h"

#include "support/bmp_fixture.h"

namespace gif_test {

using namespace host;

namespace {

// A 24-bit bitmap whose pixel (x, y) is ColorAt(x, y).
template <class TColorAt>
std::unique_ptr<TBitmap> rgb_bitmap(int32_t Width, int32_t Height, const TColorAt& ColorAt) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      const TRgb c = ColorAt(x, y);
      // 24-bit scan lines store blue first, then green, then red; SquareError reads them in the
      // same order.
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return bitmap;
}

}  // namespace

std::unique_ptr<TBitmap> MakeBitmap(int32_t Width, int32_t Height, const std::vector<TRgb>& Pixels,
                                    TPixelFormat Format) {
  auto bitmap =
      rgb_bitmap(Width, Height, [&](int32_t X, int32_t Y) { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; });
  bitmap->SetPixelFormat(Format);
  return bitmap;
}

std::unique_ptr<TBitmap> MakeFilledBitmap(int32_t Width, int32_t Height, TRgb Color) {
  return rgb_bitmap(Width, Height, [&](int32_t, int32_t) { return Color; });
}

std::vector<TRgb> RgbEntries(HPALETTE Palette) {
  std::vector<TRgb> colors;
  for (const PALETTEENTRY& e : Entries(Palette)) colors.push_back({e.peRed, e.peGreen, e.peBlue});
  return colors;
}

// Source must be 24-bit and Reduced 8-bit, with at least the size of Source. A source pixel (10,
// 20, 30) shown as (13, 16, 30) adds 9 + 16 + 0 = 25.
double SquareError(TBitmap& Source, TBitmap& Reduced) {
  // Zeroed, so an index beyond the palette's entries counts as black.
  PALETTEENTRY table[256] = {};
  GetPaletteEntries(Reduced.GetPalette(), 0, 256, table);
  double sum = 0;
  for (int32_t y = 0; y < Source.GetHeight(); ++y) {
    const uint8_t* s = static_cast<uint8_t*>(Source.ScanLine(y));
    const uint8_t* d = static_cast<uint8_t*>(Reduced.ScanLine(y));
    for (int32_t x = 0; x < Source.GetWidth(); ++x) {
      const PALETTEENTRY& c = table[d[x]];
      const double db = s[3 * x] - c.peBlue, dg = s[3 * x + 1] - c.peGreen, dr = s[3 * x + 2] - c.peRed;
      sum += db * db + dg * dg + dr * dr;
    }
  }
  return sum;
}

}  // namespace gif_test
