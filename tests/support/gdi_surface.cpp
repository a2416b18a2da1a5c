/*
 * Creates or adopts a bitmap, selects it into a memory device context and draws or reads through
 * that context. Both constructors hand the bitmap to its owner first and then run Attach, which
 * fills the public handles and makes the selection. MonoBitmap stands apart and packs rows of text
 * into 1-bit pixels.
 */
#include "support/gdi_surface.h"

#include <algorithm>
#include <cstring>

namespace gif_test {

using namespace host;

TDibSurface::TDibSurface(int32_t Width, int32_t Height, int32_t Bpp, const std::vector<RGBQUAD>& Colors) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = Width;
  // A negative height makes the DIB top-down, so bits points at the top row.
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biBitCount = uint16_t(Bpp);
  info.bmiHeader.biClrUsed = uint32_t(Colors.size());
  std::copy(Colors.begin(), Colors.end(), info.bmiColors);
  FBitmap.Reset(CreateDIBSection(NullHandle, &info, DIB_RGB_COLORS, &bits, NullHandle, 0));
  Attach();
}

TDibSurface::TDibSurface(HBITMAP Bitmap) : FBitmap(Bitmap) { Attach(); }

void TDibSurface::Attach() {
  bitmap = FBitmap.Get();
  FDC.Reset(CreateCompatibleDC(NullHandle));
  dc = FDC.Get();
  FSelection.emplace(dc, bitmap);
}

void TDibSurface::Fill(TColor Color) {
  for (int32_t y = 0; y < Height(); ++y)
    for (int32_t x = 0; x < Width(); ++x) SetPixel(dc, x, y, Color);
}

int32_t TDibSurface::Width() const {
  BITMAP bm;
  GetObject(ToObject(bitmap), sizeof bm, &bm);
  return bm.bmWidth;
}

int32_t TDibSurface::Height() const {
  BITMAP bm;
  GetObject(ToObject(bitmap), sizeof bm, &bm);
  return bm.bmHeight;
}

HBITMAP MonoBitmap(const std::vector<const char*>& Rows) {
  // The first row sets the width, so Rows must not be empty and no row may be shorter than it.
  const auto w = int32_t(std::strlen(Rows[0]));
  // CreateBitmap takes rows padded to 16 bits: 17 pixels need (17 + 15) / 16 * 2 = 4 bytes.
  const int32_t row_bytes = (w + 15) / 16 * 2;
  std::vector<uint8_t> bits(size_t(row_bytes) * Rows.size(), 0);
  for (size_t y = 0; y < Rows.size(); ++y)
    for (int32_t x = 0; x < w; ++x)
      if (Rows[y][x] == '1') bits[y * size_t(row_bytes) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  return CreateBitmap(w, int32_t(Rows.size()), 1, 1, bits.data());
}

}  // namespace gif_test
