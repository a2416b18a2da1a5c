// Bitmaps on memory surfaces for the drawing interface's tests: a DIB section
// (or a given bitmap) selected into a surface of its own, and monochrome
// bitmaps drawn as text.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi.h"

namespace gif_test {

// Owns its bitmap and surface; the bitmap leaves the surface first.
class TDibSurface {
 public:
  // A DIB section of Bpp bits per pixel with the colors as its color table.
  TDibSurface(int32_t Width, int32_t Height, int32_t Bpp, const std::vector<host::RGBQUAD>& Colors = {});
  // Takes ownership of Bitmap.
  explicit TDibSurface(host::HBITMAP Bitmap);

  void Fill(host::TColor Color);
  int32_t Width() const;
  int32_t Height() const;
  host::TColor At(int32_t X, int32_t Y) const { return host::GetPixel(dc, X, Y); }

  host::HBITMAP bitmap = host::NullHandle;
  host::HDC dc = host::NullHandle;
  void* bits = nullptr;  // the pixel rows of a DIB section

 private:
  void Attach();

  host::TOwnedBitmap FBitmap;
  host::TOwnedDC FDC;
  std::optional<host::TObjectSelection> FSelection;
};

// A new 1-bit device bitmap, owned by the caller, from rows of '0' and '1'.
host::HBITMAP MonoBitmap(const std::vector<const char*>& Rows);

}  // namespace gif_test
