// Raster copies: bits moved between surfaces under ternary raster codes,
// stretched, masked or painted with the surface's brush, and single pixels.
#pragma once

#include <cstdint>

#include "platform/handles.h"
#include "platform/sysutils.h"

namespace host {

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
inline constexpr uint32_t MAKEROP4(uint32_t Fore, uint32_t Back) { return ((Back << 8) & 0xFF000000u) | Fore; }

// Pixels move through the destination's format: a monochrome source gives the
// destination's text color for 0 bits and its background color for 1 bits; a
// color source onto a monochrome destination gives 1 where the pixel equals
// the source's background color, else 0; other sources are matched to the
// destination's colors (nearest entry of an indexed destination). Pixels
// outside either bitmap are skipped.
bool BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
            uint32_t Rop);
// Nearest-neighbour stretching; negative sizes mirror.
bool StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
                int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop);
// Applies the foreground code (bits 16-23) where the monochrome Mask has a 1
// and the background code (bits 24-31) where it has a 0; mask pixel (x, y)
// belongs to source pixel (x, y). A Mask of NullHandle applies the foreground
// code.
bool MaskBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
             HBITMAP Mask, int32_t MaskX, int32_t MaskY, uint32_t Rop);
// A raster copy with the surface's brush and no source.
bool PatBlt(HDC DC, int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop);
// Paints Rect with Brush, which stays the caller's.
int32_t FillRect(HDC DC, const TRect& Rect, HBRUSH Brush);
TColor GetPixel(HDC DC, int32_t X, int32_t Y);
// Returns the color actually set (the nearest an indexed surface has).
TColor SetPixel(HDC DC, int32_t X, int32_t Y, TColor Color);

}  // namespace host
