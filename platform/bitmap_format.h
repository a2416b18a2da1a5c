// Pixel formats of bitmap handles, shared by the host bitmap and the BMP
// codec: what a handle's format and colors are, and new DIB sections of a
// format.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dib_section.h"
#include "platform/gdi/owned_handle.h"
#include "platform/handles.h"

namespace host {

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// The red, green and blue masks of the standard direct-color pixels.
inline constexpr uint32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
inline constexpr uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
inline constexpr uint32_t kMasks888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// What GetObject tells of a bitmap; throws EInvalidGraphic for a handle that
// is not one.
DIBSECTION DescribeBitmap(HBITMAP Bitmap);
// The format of a described bitmap: pfDevice for a device bitmap of more
// than 1 bit, pfCustom for a section with masks of its own.
TPixelFormat PixelFormatOf(const DIBSECTION& Section);
// Bits per pixel of a format; the screen's for pfDevice.
int32_t PixelFormatBits(TPixelFormat Format);
// The DIB format of pixels of Bits bits (pf16bit for 16, pf32bit for other
// depths than 1, 4, 8, 16 and 24).
TPixelFormat DIBFormatFor(int32_t Bits);
// The colors behind an indexed bitmap's pixel values; empty for direct color.
std::vector<RGBQUAD> ColorsOf(HBITMAP Bitmap, const DIBSECTION& Section);
// A palette's entries as color-table entries.
std::vector<RGBQUAD> PaletteColorTable(HPALETTE Palette);

// The header and color table of a top-down DIB section; Masks for
// BI_BITFIELDS pixels (nullptr: BI_RGB).
BITMAPINFO DIBInfo(int32_t Bits, int32_t Width, int32_t Height, const std::vector<RGBQUAD>& Colors,
                   const uint32_t* Masks);
// A new DIB section of that header, pixels 0; throws EOutOfResources.
TOwnedBitmap CreateDIB(int32_t Bits, int32_t Width, int32_t Height, const std::vector<RGBQUAD>& Colors,
                       const uint32_t* Masks);

}  // namespace host
