/*
 * Builds bitmaps from colors and measures how far a reduced bitmap is from its source. Both makers
 * fill a 24-bit bitmap through rgb_bitmap, and MakeBitmap converts it afterwards, so a conversion
 * starts from the full colors.
 */
#include "support/rgb_bitmap.h"

#include "support/bmp_fixture.h"

namespace gif_test {

using namespace host;

namespace {

// A 24-bit bitmap whose pixel (x, y) is ColorAt(x, y).
template <class TColorAt>
std::unique_ptr<TBitmap> rgb_bitmap(int32_t Width, int32_t Height, const TColorAt& ColorAt) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* Row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      const TRgb c = ColorAt(x, y);
      // A 24-bit row holds blue, green, red, in that order.
      Row[3 * x] = c.B;
      Row[3 * x + 1] = c.G;
      Row[3 * x + 2] = c.R;
    }
  }
  return Bitmap;
}

}  // namespace

std::unique_ptr<TBitmap> MakeBitmap(int32_t Width, int32_t Height, const std::vector<TRgb>& Pixels,
                                    TPixelFormat Format) {
  // Pixels must hold at least Width x Height colors, since the index is not checked.
  auto Bitmap =
      rgb_bitmap(Width, Height, [&](int32_t X, int32_t Y) { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; });
  Bitmap->SetPixelFormat(Format);
  return Bitmap;
}

std::unique_ptr<TBitmap> MakeFilledBitmap(int32_t Width, int32_t Height, TRgb Color) {
  return rgb_bitmap(Width, Height, [&](int32_t, int32_t) { return Color; });
}

std::vector<TRgb> RgbEntries(HPALETTE Palette) {
  std::vector<TRgb> Colors;
  for (const PALETTEENTRY& e : Entries(Palette)) Colors.push_back({e.peRed, e.peGreen, e.peBlue});
  return Colors;
}

double SquareError(TBitmap& Source, TBitmap& Reduced) {
  // Zeroed, so an index past the end of the palette counts as black.
  PALETTEENTRY Table[256] = {};
  GetPaletteEntries(Reduced.GetPalette(), 0, 256, Table);
  double Sum = 0;
  for (int32_t y = 0; y < Source.GetHeight(); ++y) {
    const uint8_t* S = static_cast<uint8_t*>(Source.ScanLine(y));
    const uint8_t* D = static_cast<uint8_t*>(Reduced.ScanLine(y));
    for (int32_t x = 0; x < Source.GetWidth(); ++x) {
      const PALETTEENTRY& c = Table[D[x]];
      // Source must be 24-bit and Reduced 8-bit, at least as large. Bytes widen to int before the
      // subtraction, so differences may be negative; one pixel off by 3 in red and 4 in blue adds
      // 25.
      const double db = S[3 * x] - c.peBlue, dg = S[3 * x + 1] - c.peGreen, dr = S[3 * x + 2] - c.peRed;
      Sum += db * db + dg * dg + dr * dr;
    }
  }
  return Sum;
}

}  // namespace gif_test
