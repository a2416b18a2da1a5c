#include "platform/bitmap_format.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi.h"

namespace host {

namespace {

bool masks_are(const DIBSECTION& Ds, const uint32_t (&M)[3]) {
  return Ds.dsBitfields[0] == M[0] && Ds.dsBitfields[1] == M[1] && Ds.dsBitfields[2] == M[2];
}

RGBQUAD quad_of(const PALETTEENTRY& E) { return RGBQUAD{E.peBlue, E.peGreen, E.peRed, 0}; }

}  // namespace

DIBSECTION DescribeBitmap(HBITMAP Bitmap) {
  DIBSECTION ds;
  if (GetObject(ToObject(Bitmap), int32_t(sizeof ds), &ds) == 0) throw EInvalidGraphic("Invalid bitmap handle");
  return ds;
}

TPixelFormat PixelFormatOf(const DIBSECTION& Section) {
  const int32_t bits = Section.dsBm.bmBitsPixel;
  if (Section.dsBm.bmBits == nullptr) return bits == 1 ? pf1bit : pfDevice;
  switch (bits) {
    case 16:
      return masks_are(Section, kMasks555) ? pf15bit : masks_are(Section, kMasks565) ? pf16bit : pfCustom;
    case 32:
      return masks_are(Section, kMasks888) ? pf32bit : pfCustom;
    default:
      return DIBFormatFor(bits);
  }
}

int32_t PixelFormatBits(TPixelFormat Format) {
  switch (Format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    default:
      return GetScreenBitsPerPixel();
  }
}

TPixelFormat DIBFormatFor(int32_t Bits) {
  switch (Bits) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      return pf16bit;
    case 24:
      return pf24bit;
    default:
      return pf32bit;
  }
}

std::vector<RGBQUAD> ColorsOf(HBITMAP Bitmap, const DIBSECTION& Section) {
  std::vector<RGBQUAD> colors;
  const int32_t bits = Section.dsBm.bmBitsPixel;
  if (bits > 8) return colors;
  if (Section.dsBm.bmBits == nullptr) {
    if (bits == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    const TScreenDC screen(CheckHandle(GetDC(NullHandle)));
    // The first call asks for the number of entries, the second fills them in.
    std::vector<PALETTEENTRY> entries(GetSystemPaletteEntries(screen.Get(), 0, 0, nullptr));
    GetSystemPaletteEntries(screen.Get(), 0, uint32_t(entries.size()), entries.data());
    for (const auto& e : entries) colors.push_back(quad_of(e));
    return colors;
  }
  const TBitmapDC dc(Bitmap);
  colors.resize(256);
  // Room is made for the largest table, then cut to the number of entries returned; a section with
  // 16 colors ends with 16.
  colors.resize(GetDIBColorTable(dc.Get(), 0, 256, colors.data()));
  return colors;
}

std::vector<RGBQUAD> PaletteColorTable(HPALETTE Palette) {
  std::vector<RGBQUAD> colors;
  const uint32_t count = GetPaletteEntries(Palette, 0, 0, nullptr);
  if (count == 0) return colors;
  std::vector<PALETTEENTRY> entries(count);
  const uint32_t got = GetPaletteEntries(Palette, 0, count, entries.data());
  // Just the entries actually delivered are converted, in case the second call returns fewer than
  // announced.
  for (uint32_t i = 0; i < got; ++i) colors.push_back(quad_of(entries[i]));
  return colors;
}

BITMAPINFO DIBInfo(int32_t Bits, int32_t Width, int32_t Height, const std::vector<RGBQUAD>& Colors,
                   const uint32_t* Masks) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = Width;
  // A negative height makes the section top-down, so row 0 is the first in memory and ScanLine can
  // count from the top.
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biBitCount = uint16_t(Bits);
  if (Bits <= 8) {
    const size_t count = std::min<size_t>(Colors.size(), size_t(1) << Bits);
    // A count of 0 would mean a full table for the depth, so an empty color list is declared as
    // one entry.
    info.bmiHeader.biClrUsed = uint32_t(std::max<size_t>(count, 1));
    std::copy_n(Colors.begin(), count, info.bmiColors);
  } else if (Masks != nullptr) {
    info.bmiHeader.biCompression = BI_BITFIELDS;
    // With BI_BITFIELDS the three masks stand where the color table would begin.
    std::memcpy(static_cast<void*>(info.bmiColors), Masks, 3 * sizeof(uint32_t));
  }
  return info;
}

TOwnedBitmap CreateDIB(int32_t Bits, int32_t Width, int32_t Height, const std::vector<RGBQUAD>& Colors,
                       const uint32_t* Masks) {
  const BITMAPINFO info = DIBInfo(Bits, Width, Height, Colors, Masks);
  return TOwnedBitmap(CheckHandle(CreateDIBSection(NullHandle, &info, DIB_RGB_COLORS, nullptr, NullHandle, 0)));
}

}  // namespace host
