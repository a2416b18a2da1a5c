// Copying a source rectangle onto a destination through a monochrome mask,
// stretching when the sizes differ.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace gif {

// Raster operation: keep the destination.
inline constexpr uint32_t ROP_DstCopy = 0x00AA0029;
// A masked copy keeps the destination where the mask bit is 1 and copies
// the source where it is 0: 0xCCAA0029.
inline constexpr uint32_t ROP_MaskedCopy = host::MAKEROP4(ROP_DstCopy, host::SRCCOPY);

// Copies SrcW x SrcH pixels of SrcDC at (SrcX, SrcY) onto DstW x DstH pixels
// of DstDC at (DstX, DstY), stretched nearest-neighbour. Mask pixel
// (MaskX + x, MaskY + y) of the monochrome bitmap selected into MaskDC
// belongs to source pixel (SrcX + x, SrcY + y): where it is 1 the destination
// keeps its pixel, where it is 0 it takes the source's.
//
// Two ways with the same visible result: a single masked copy when the
// host has one (Win32Platform is VER_PLATFORM_WIN32_NT) and nothing is
// stretched; otherwise a composition in two passes, the mask ANDed onto the
// destination and the masked source ORed over it. The destination's text
// and background colors are what they were afterwards.
//
// Returns true; a surface or bitmap that cannot be made throws
// EOutOfResources after everything made so far has been released.
bool TransparentStretchBlt(host::HDC DstDC, int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH, host::HDC SrcDC,
                           int32_t SrcX, int32_t SrcY, int32_t SrcW, int32_t SrcH, host::HDC MaskDC, int32_t MaskX,
                           int32_t MaskY);

}  // namespace gif
