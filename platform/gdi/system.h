// The virtual screen and what a surface tells of its device, and the calls
// that stand for the system's memory and drawing queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/handles.h"

namespace host {

// The virtual screen's bits per pixel (8, 16, 24 or 32; 32 by default; throws
// EInvalidGraphicOperation for another). At 8 bits the screen is a palette
// device with a system palette of 256 entries whose first and last ten are
// the static colors of the default palette. Changing it resets the system
// palette.
void SetScreenBitsPerPixel(int32_t Bits);
int32_t GetScreenBitsPerPixel();
// The virtual screen's size in pixels (640 x 480 by default).
void SetScreenSize(int32_t Width, int32_t Height);

inline constexpr int32_t HORZRES = 8;
inline constexpr int32_t VERTRES = 10;
inline constexpr int32_t BITSPIXEL = 12;
inline constexpr int32_t PLANES = 14;
inline constexpr int32_t NUMCOLORS = 24;
inline constexpr int32_t RASTERCAPS = 38;
inline constexpr int32_t SIZEPALETTE = 104;
inline constexpr int32_t NUMRESERVED = 106;
inline constexpr int32_t RC_PALETTE = 0x0100;
// What the screen behind any surface is like; 0 for an unknown surface or
// index.
int32_t GetDeviceCaps(HDC DC, int32_t Index);

// Pending drawing is always finished here; kept for callers that flush.
bool GdiFlush();

inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
// Memory blocks for callers that use the global-memory calls; nullptr when
// the block cannot be had.
void* GlobalAllocPtr(uint32_t Flags, size_t Bytes);
void GlobalFreePtr(void* Block);

}  // namespace host
