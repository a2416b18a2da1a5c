// The drawing interface: surfaces (device contexts), bitmaps, palettes,
// brushes and icons behind 32-bit handles from one table, raster copies with
// ternary raster codes, and the virtual screen.
//
// Every object lives in the handle table until DeleteObject (DeleteDC for
// surfaces, DestroyIcon for icons). Stock objects are never deleted. A call on
// an unknown handle fails (0, false or CLR_INVALID) and sets the last error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/handles.h"
#include "platform/sysutils.h"

namespace host {

// --- Colors ------------------------------------------------------------------

inline constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
inline constexpr uint8_t GetRValue(TColor c) { return uint8_t(c); }
inline constexpr uint8_t GetGValue(TColor c) { return uint8_t(c >> 8); }
inline constexpr uint8_t GetBValue(TColor c) { return uint8_t(c >> 16); }
inline constexpr TColor CLR_INVALID = 0xFFFFFFFF;

// --- Records -----------------------------------------------------------------

inline constexpr uint8_t PC_RESERVED = 0x01;
inline constexpr uint8_t PC_EXPLICIT = 0x02;
inline constexpr uint8_t PC_NOCOLLAPSE = 0x04;

struct PALETTEENTRY {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// A logical palette: version 0x300 and up to 256 entries.
inline constexpr uint16_t LOGPALETTE_VERSION = 0x300;
struct LOGPALETTE {
  uint16_t palVersion = LOGPALETTE_VERSION;
  uint16_t palNumEntries = 0;
  PALETTEENTRY palPalEntry[256] = {};
};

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

struct BITMAP {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;  // bytes per row
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;  // the pixel rows of a DIB section; null for a device bitmap
};

// What GetObject gives for a DIB section. For a device bitmap only dsBm is
// filled (bmBits null) and the rest is zeroed.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  uint32_t dsBitfields[3] = {};
  HANDLE dshSection = 0;
  uint32_t dsOffset = 0;
};

inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;

struct LOGBRUSH {
  uint32_t lbStyle = BS_SOLID;
  TColor lbColor = 0;
  uint32_t lbHatch = 0;
};

// An icon: a mask (1 = transparent) and a color bitmap of the same size.
struct ICONINFO {
  bool fIcon = true;
  uint32_t xHotspot = 0;
  uint32_t yHotspot = 0;
  HBITMAP hbmMask = 0;
  HBITMAP hbmColor = 0;
};

// --- The screen ----------------------------------------------------------------

// The virtual screen's bits per pixel (1, 4, 8, 16, 24 or 32; 32 by default).
// At 8 bits or fewer the screen is a palette device with a system palette of
// 2^bits entries whose first and last ten entries (for 8 bits) are the static
// colors of the default palette. Changing it resets the system palette.
void SetScreenBitsPerPixel(int32_t Bits);
int32_t GetScreenBitsPerPixel();
// The virtual screen's size in pixels (640 x 480 by default).
void SetScreenSize(int32_t Width, int32_t Height);

// --- Surfaces ------------------------------------------------------------------

inline constexpr int32_t HORZRES = 8;
inline constexpr int32_t VERTRES = 10;
inline constexpr int32_t BITSPIXEL = 12;
inline constexpr int32_t PLANES = 14;
inline constexpr int32_t NUMCOLORS = 24;
inline constexpr int32_t RASTERCAPS = 38;
inline constexpr int32_t SIZEPALETTE = 104;
inline constexpr int32_t NUMRESERVED = 106;
inline constexpr int32_t RC_PALETTE = 0x0100;

// GetDC(0) gives a surface of the screen; release it with ReleaseDC.
HDC GetDC(HANDLE Window);
int32_t ReleaseDC(HANDLE Window, HDC DC);
int32_t GetDeviceCaps(HDC DC, int32_t Index);
// A memory surface with a 1x1 monochrome bitmap selected; 0 means the screen.
HDC CreateCompatibleDC(HDC DC);
bool DeleteDC(HDC DC);

inline constexpr uint32_t OBJ_BRUSH = 2;
inline constexpr uint32_t OBJ_DC = 3;
inline constexpr uint32_t OBJ_PAL = 5;
inline constexpr uint32_t OBJ_BITMAP = 7;
inline constexpr uint32_t OBJ_MEMDC = 10;
inline constexpr uint32_t OBJ_ICON = 100;

uint32_t GetObjectType(HGDIOBJ Object);
// Selects a bitmap or brush into a surface and returns the one it replaced
// (0 on failure). A bitmap may be selected into several surfaces at once.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object);
HGDIOBJ GetCurrentObject(HDC DC, uint32_t ObjectType);
// Deletes a bitmap, palette or brush. Stock objects are left alone (true);
// an object selected into a surface is not deleted (false).
bool DeleteObject(HGDIOBJ Object);

inline constexpr int32_t WHITE_BRUSH = 0;
inline constexpr int32_t LTGRAY_BRUSH = 1;
inline constexpr int32_t GRAY_BRUSH = 2;
inline constexpr int32_t DKGRAY_BRUSH = 3;
inline constexpr int32_t BLACK_BRUSH = 4;
inline constexpr int32_t NULL_BRUSH = 5;
inline constexpr int32_t DEFAULT_PALETTE = 15;
HGDIOBJ GetStockObject(int32_t Index);

// Bitmaps: size, bits per pixel, pixel pointer (sections only), header; for a
// palette a 16-bit entry count; for a brush a LOGBRUSH. Returns the bytes
// written, or the bytes needed when Buffer is null; 0 on failure.
int32_t GetObject(HGDIOBJ Object, int32_t Size, void* Buffer);

// Clip box of a surface: the bounds of its selected bitmap (or the screen).
int32_t GetClipBox(HDC DC, TRect* Rect);
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;

// --- Palettes ------------------------------------------------------------------

// A new palette owned by the caller; 0 unless version 0x300 and 1..256 entries.
HPALETTE CreatePalette(const LOGPALETTE* Palette);
// 256 fixed colors: the default palette's first ten, a 6x6x6 color cube, 20
// grays and the default palette's last ten.
HPALETTE CreateHalftonePalette(HDC DC);
// Copies entries Start.. into Entries and returns how many; without a buffer
// returns the palette's entry count.
uint32_t GetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries);
uint32_t SetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, const PALETTEENTRY* Entries);
// Index of the entry nearest to Color by squared RGB distance, the lowest
// index on ties; CLR_INVALID for a bad handle.
uint32_t GetNearestPaletteIndex(HPALETTE Palette, TColor Color);
// Selects a logical palette into a surface; returns the previous one.
HPALETTE SelectPalette(HDC DC, HPALETTE Palette, bool ForceBackground);
// On a palette device, maps the surface's logical palette into the system
// palette (in the foreground, its colors take the free entries) and returns
// the number of entries that changed; 0 elsewhere. GDI_ERROR on failure.
uint32_t RealizePalette(HDC DC);
uint32_t GetSystemPaletteEntries(HDC DC, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries);
inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFF;

// --- Bitmaps -------------------------------------------------------------------

// A device bitmap from rows padded to 16 bits. BitCount 1 (with 1 plane) makes
// a monochrome bitmap, leftmost pixel in the top bit; otherwise BitCount must
// be the screen's bits per pixel. Bits may be null (all zero).
HBITMAP CreateBitmap(int32_t Width, int32_t Height, uint32_t Planes, uint32_t BitCount, const void* Bits);
// A device bitmap like the one selected into DC (a memory surface's bitmap:
// same format and color table), or like the screen for DC 0 or a screen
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
HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, uint32_t Usage, void** Bits, HANDLE Section,
                         uint32_t Offset);
// A DIB section of Info, as CreateDIBSection makes it, that takes Bits over as
// its pixel memory instead of allocating its own. Bits holds the rows from
// byte Offset on, padded to 4 bytes, bottom-up for a positive biHeight and
// top-down for a negative one. The rows are put into the section's top-down
// order in place and the bytes around them are dropped (the block keeps its
// capacity). On success Bits is left empty; on failure (0: a header
// CreateDIBSection refuses, or fewer bytes than the rows need) it is left as
// it was.
HBITMAP CreateDIBSectionFromBits(const BITMAPINFO* Info, std::vector<uint8_t>& Bits, size_t Offset);
// The color table of the DIB section selected into DC; returns the count.
uint32_t GetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, RGBQUAD* Colors);
uint32_t SetDIBColorTable(HDC DC, uint32_t Start, uint32_t Count, const RGBQUAD* Colors);

// --- Brushes and colors of a surface -----------------------------------------

HBRUSH CreateSolidBrush(TColor Color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush);
// Both return the previous color.
TColor SetTextColor(HDC DC, TColor Color);
TColor SetBkColor(HDC DC, TColor Color);
TColor GetTextColor(HDC DC);
TColor GetBkColor(HDC DC);

// --- Raster copies -------------------------------------------------------------

// Ternary raster codes: bits 16-23 are the result for each combination of
// pattern (brush, bit value 0xF0), source (0xCC) and destination (0xAA).
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t MERGECOPY = 0x00C000CA;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATPAINT = 0x00FB0A09;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;
// A masked copy's code: Fore where the mask bit is 1, Back where it is 0.
inline constexpr uint32_t MAKEROP4(uint32_t Fore, uint32_t Back) {
  return ((Back << 8) & 0xFF000000u) | Fore;
}

// Pixels move through the destination's format: a monochrome source gives the
// destination's text color for 0 bits and its background color for 1 bits; a
// color source onto a monochrome destination gives 1 where the pixel equals
// the source's background color, else 0; other sources are matched to the
// destination's colors (nearest entry of an indexed destination). Parts
// outside either bitmap are skipped.
bool BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX,
            int32_t SrcY, uint32_t Rop);
// Nearest-neighbour stretching; negative sizes mirror.
bool StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX,
                int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop);
// Applies the foreground code (bits 16-23) where the monochrome Mask has a 1
// and the background code (bits 24-31) where it has a 0; mask pixel (x, y)
// belongs to source pixel (x, y). Mask 0 applies the foreground code.
bool MaskBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX,
             int32_t SrcY, HBITMAP Mask, int32_t MaskX, int32_t MaskY, uint32_t Rop);
// A raster copy with the surface's brush and no source.
bool PatBlt(HDC DC, int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop);
int32_t FillRect(HDC DC, const TRect& Rect, HBRUSH Brush);
TColor GetPixel(HDC DC, int32_t X, int32_t Y);
// Returns the color actually set (the nearest an indexed surface has).
TColor SetPixel(HDC DC, int32_t X, int32_t Y, TColor Color);

// --- Icons ---------------------------------------------------------------------

// A new icon with copies of the mask (monochrome) and color bitmaps.
HICON CreateIconIndirect(const ICONINFO* Info);
bool DestroyIcon(HICON Icon);
// Gives the icon's own mask and color bitmaps. They stay the icon's: they
// live until DestroyIcon and DeleteObject refuses them.
bool GetIconInfo(HICON Icon, ICONINFO* Info);
// Draws an icon at its own size: the destination is ANDed with the mask and
// XORed with the color bitmap.
bool DrawIcon(HDC DC, int32_t X, int32_t Y, HICON Icon);

// --- Other calls ---------------------------------------------------------------

// Pending drawing is always finished here; kept for callers that flush.
bool GdiFlush();

inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
// Memory blocks for callers that use the global-memory calls; null when the
// block cannot be had.
void* GlobalAllocPtr(uint32_t Flags, size_t Bytes);
void GlobalFreePtr(void* Block);

}  // namespace host
