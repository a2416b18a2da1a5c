/*
 * Keeps logical palettes as records in the shared handle table and moves their colors in and out.
 * A palette reaches the screen in two steps: SelectPalette only stores the handle and the
 * background flag in the surface, and RealizePalette later reads both and rewrites the system
 * palette. Entries edited after that show in the system palette only at the next realization.
 */
#include "platform/gdi/palette.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/internal/objects.h"
#include "platform/gdi/internal/pixels.h"

namespace host {

namespace internal {

// The order matters: halftone_colors splits the table after the tenth color, and add_stock_objects
// copies it whole into the default palette.
const PALETTEENTRY kDefaultColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

// The parts add up to 10 + 216 + 20 + 10 = 256 entries. The static halves sit at both ends, as in
// the system palette, and cube color (r, g, b) lands at index 10 + 36r + 6g + b.
std::vector<PALETTEENTRY> halftone_colors() {
  std::vector<PALETTEENTRY> p;
  p.reserve(256);
  for (int i = 0; i < 10; ++i) p.push_back(kDefaultColors[i]);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0});
  // Grays between the cube's six levels.
  for (int i = 1; i <= 20; ++i) {
    // Dividing by 21 leaves out black and white: the grays run from 12 (255 / 21) to 242 (5100 /
    // 21), and none equals a cube level such as 51 or 204.
    const auto v = uint8_t(i * 255 / 21);
    p.push_back({v, v, v, 0});
  }
  for (int i = 10; i < 20; ++i) p.push_back(kDefaultColors[i]);
  return p;
}

}  // namespace internal

using namespace internal;

namespace {

// Maps a logical palette into the system palette of an 8-bit screen: in the
// foreground its colors replace the free (non-static) entries in order.
uint32_t realize_into(std::vector<PALETTEENTRY>& System, const TPaletteRecord& Palette, bool Background) {
  if (System.size() != 256 || Background) return 0;
  // Skips the indexes from LimitLow up to but not including LimitHigh, so the call with 10 and 246
  // searches just the static colors at 0-9 and 246-255.
  auto present = [&](const PALETTEENTRY& Entry, size_t LimitLow, size_t LimitHigh) {
    for (size_t i = 0; i < System.size(); ++i) {
      if (i >= LimitLow && i < LimitHigh) continue;
      if (System[i].peRed == Entry.peRed && System[i].peGreen == Entry.peGreen && System[i].peBlue == Entry.peBlue) return true;
    }
    return false;
  };
  uint32_t changed = 0;
  size_t slot = 10;
  for (const auto& e : Palette.entries) {
    // Slots 10 to 245 give 236 places; once they are full, the palette's later colors are dropped.
    if (slot >= 246) break;
    // Static colors and colors already placed by this palette need no slot.
    if (present(e, 10, 246)) continue;
    bool placed = false;
    // Stops at slot because the entries from there on are left from before this call and may be
    // overwritten; a match there must not count as placed.
    for (size_t i = 10; i < slot; ++i)
      if (System[i].peRed == e.peRed && System[i].peGreen == e.peGreen && System[i].peBlue == e.peBlue) placed = true;
    if (placed) continue;
    PALETTEENTRY entry{e.peRed, e.peGreen, e.peBlue, 0};
    // Counts real changes only: realizing the same palette twice in a row returns 0 the second
    // time.
    if (System[slot].peRed != entry.peRed || System[slot].peGreen != entry.peGreen ||
        System[slot].peBlue != entry.peBlue)
      ++changed;
    System[slot++] = entry;
  }
  return changed;
}

uint32_t realize(const TPaletteRecord& Palette, bool Background) {
  return table().WithSystemPalette(
      [&](std::vector<PALETTEENTRY>& System) { return realize_into(System, Palette, Background); });
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* Palette) {
  if (Palette == nullptr || Palette->palVersion != LOGPALETTE_VERSION || Palette->palNumEntries == 0 ||
      Palette->palNumEntries > 256) {
    SetLastError(EINVAL);
    return NullHandle;
  }
  auto p = std::make_unique<internal::TPaletteRecord>();
  p->entries.assign(Palette->palPalEntry, Palette->palPalEntry + Palette->palNumEntries);
  return table().Add(std::move(p));
}

HPALETTE CreateHalftonePalette(HDC DC) {
  if (DC != NullHandle && surface(DC) == nullptr) return NullHandle;
  auto p = std::make_unique<TPaletteRecord>();
  p->entries = halftone_colors();
  return table().Add(std::move(p));
}

uint32_t GetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries) {
  const auto* p = table().Get<internal::TPaletteRecord>(Palette);
  if (p == nullptr) return 0;
  const auto size = uint32_t(p->entries.size());
  if (Entries == nullptr) return size;
  // Must precede the subtraction, which is unsigned and would wrap. With 20 entries, Start 15 and
  // Count 10 copy 5.
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(p->entries.begin() + Start, n, Entries);
  return n;
}

uint32_t SetPaletteEntries(HPALETTE Palette, uint32_t Start, uint32_t Count, const PALETTEENTRY* Entries) {
  auto* p = table().Get<internal::TPaletteRecord>(Palette);
  // Stock palettes are refused because surfaces share them.
  if (p == nullptr || Entries == nullptr || p->stock) return 0;
  const auto size = uint32_t(p->entries.size());
  if (Start >= size) return 0;
  const uint32_t n = std::min(Count, size - Start);
  std::copy_n(Entries, n, p->entries.begin() + Start);
  return n;
}

uint32_t GetNearestPaletteIndex(HPALETTE Palette, TColor Color) {
  const auto* p = table().Get<internal::TPaletteRecord>(Palette);
  if (p == nullptr) return CLR_INVALID;
  std::vector<RGBQUAD> colors;
  colors.reserve(p->entries.size());
  for (const auto& e : p->entries) colors.push_back(quad(e));
  return nearest(colors, Color & 0xFFFFFF);
}

HPALETTE SelectPalette(HDC DC, HPALETTE Palette, bool ForceBackground) {
  TSurfaceRecord* dc = surface(DC);
  // Both handles are checked before the surface changes, so a failed call keeps the old selection.
  if (dc == nullptr || table().Get<internal::TPaletteRecord>(Palette) == nullptr) return NullHandle;
  dc->force_background = ForceBackground;
  return std::exchange(dc->palette, Palette);
}

uint32_t RealizePalette(HDC DC) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return GDI_ERROR;
  // The default palette holds just the static colors, which need no slots.
  if (!table().PaletteDevice() || dc->palette == table().Stock().default_palette) return 0;
  const auto* p = table().Get<internal::TPaletteRecord>(dc->palette);
  if (p == nullptr) return GDI_ERROR;
  return realize(*p, dc->force_background);
}

uint32_t GetSystemPaletteEntries(HDC DC, uint32_t Start, uint32_t Count, PALETTEENTRY* Entries) {
  if (surface(DC) == nullptr) return 0;
  return table().WithSystemPalette([&](const std::vector<PALETTEENTRY>& System) -> uint32_t {
    const auto size = uint32_t(System.size());
    if (Entries == nullptr) return size;
    if (Start >= size) return 0;
    const uint32_t n = std::min(Count, size - Start);
    std::copy_n(System.begin() + Start, n, Entries);
    return n;
  });
}

}  // namespace host
