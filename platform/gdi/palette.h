// Logical palettes: up to 256 entries behind a palette handle, selected into
// surfaces and, on a palette screen, realized into the system palette.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace host {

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

inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFF;

// A new palette owned by the caller; NullHandle unless version 0x300 and
// 1..256 entries.
HPALETTE CreatePalette(const LOGPALETTE* Palette);
// A new palette owned by the caller, of 256 fixed colors: the default
// palette's first ten, a 6x6x6 color cube, 20 grays and the default palette's
// last ten.
HPALETTE CreateHalftonePalette(HDC DC);
// Copies entries Start.. into Entries and returns how many; without a buffer
// returns the palette's entry count.
uint32_t GetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries);
uint32_t SetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, const PALETTEENTRY* Entries);
// Index of the entry nearest to Color by squared RGB distance, the lowest
// index on ties; CLR_INVALID for a bad handle.
uint32_t GetNearestPaletteIndex(HPALETTE Palette, TColor Color);
// Selects a logical palette into a surface; returns the previous one, which
// stays its owner's (NullHandle on failure). TPaletteSelection
// (platform/gdi/owned_handle.h) puts it back at the end of a scope.
HPALETTE SelectPalette(HDC DC, HPALETTE Palette, bool ForceBackground);
// On a palette device, maps the surface's logical palette into the system
// palette (in the foreground, its colors take the free entries) and returns
// the number of entries that changed; 0 elsewhere. GDI_ERROR on failure.
uint32_t RealizePalette(HDC DC);
uint32_t GetSystemPaletteEntries(HDC DC, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries);

}  // namespace host
