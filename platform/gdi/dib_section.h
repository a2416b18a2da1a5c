// Bitmaps: device bitmaps like the screen's, monochrome bitmaps, and
// device-independent bitmaps (DIB sections) whose pixel rows the caller
// reads and writes; their headers, color tables and descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/handles.h"

namespace host {

// A color-table entry of a device-independent bitmap.
struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
};
static_assert(sizeof(RGBQUAD) == 4);

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

// The 40-byte bitmap-info header, in memory (file I/O goes through explicit
// little-endian helpers). A negative height means rows stored top-down.
struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = BI_RGB;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Header and color table. With BI_BITFIELDS the first three color entries
// hold the red, green and blue masks instead.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256] = {};
};
static_assert(sizeof(BITMAPINFO) == 1064);

// What GetObject gives for a bitmap.
struct BITMAP {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;  // bytes per row
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;  // the pixel rows of a DIB section; nullptr for a device bitmap
};

// What GetObject gives for a DIB section. For a device bitmap only dsBm is
// filled (bmBits nullptr) and the rest is zeroed.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  uint32_t dsBitfields[3] = {};
  HANDLE dshSection = NullHandle;
  uint32_t dsOffset = 0;
};

// Every call below makes a bitmap owned by the caller (DeleteObject), or
// NullHandle on failure.

// A device bitmap from rows padded to 16 bits. BitCount 1 (with 1 plane) makes
// a monochrome bitmap, leftmost pixel in the top bit; otherwise BitCount must
// be the screen's bits per pixel. Bits may be nullptr (all zero).
HBITMAP CreateBitmap(int32_t Width, int32_t Height, uint32_t Planes, uint32_t BitCount, const void* Bits);
// A device bitmap like the one selected into DC (a memory surface's bitmap:
// same format and color table), or like the screen for NullHandle or a screen
// surface. Pixels start at 0.
HBITMAP CreateCompatibleBitmap(HDC DC, int32_t Width, int32_t Height);

inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t DIB_PAL_COLORS = 1;
// A device-independent bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel, BI_RGB
// or (16 and 32 bits) BI_BITFIELDS; the color table (up to 8 bits) comes from
// Info, biClrUsed entries (0: all). A negative biHeight asks for top-down rows;
// the section always stores them top-down (row 0 first), rows padded to 4
// bytes, 24-bit pixels blue, green, red. *Bits receives the pixel pointer. DC,
// Section and Offset are accepted for the familiar call shape and not used.
HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, uint32_t Usage, void** Bits, HANDLE Section, uint32_t Offset);
// A DIB section of Info, as CreateDIBSection makes it, that takes Bits over as
// its pixel memory instead of allocating its own. Bits holds the rows from
// byte Offset on, padded to 4 bytes, bottom-up for a positive biHeight and
// top-down for a negative one. The rows are put into the section's top-down
// order in place and the bytes around them are dropped (the block keeps its
// capacity). On success Bits is left empty; on failure (NullHandle: a header
// CreateDIBSection refuses, or fewer bytes than the rows need) it is left as
// it was.
HBITMAP CreateDIBSectionFromBits(const BITMAPINFO* Info, std::vector<uint8_t>& Bits, size_t Offset);
// The color table of the DIB section selected into DC; returns the count.
uint32_t GetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, RGBQUAD* Colors);
uint32_t SetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, const RGBQUAD* Colors);

}  // namespace host
