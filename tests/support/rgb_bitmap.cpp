#include "support/rgb_bitmap.h"

namespace gif_test {

std::unique_ptr<host::TBitmap> MakeBitmap(int32_t Width, int32_t Height, const std::vector<TRgb>& Pixels,
                                          host::TPixelFormat Format) {
  auto bitmap = std::make_unique<host::TBitmap>();
  bitmap->SetPixelFormat(host::pf24bit);
  bitmap->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      const TRgb& c = Pixels[size_t(y) * size_t(Width) + size_t(x)];
      row[3 * x] = c.B;
      row[3 * x + 1] = c.G;
      row[3 * x + 2] = c.R;
    }
  }
  bitmap->SetPixelFormat(Format);
  return bitmap;
}

}  // namespace gif_test
