// Color lookups: each maps a 24-bit color to an entry of a target palette of
// at most 256 colors and reports both the entry's index and its own color.
// One kind searches an arbitrary host palette for the nearest entry; three
// compute the index arithmetically for a fixed palette (the 6x6x6 cube, 256
// grays, black and white) in the entry order of the fixed palettes.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/format/types.h"
#include "platform/gdi.h"

namespace gif {

// Base of every lookup. Lookup receives its inputs by value, so a caller may
// pass its own Red, Green and Blue variables as R, G and B.
class TColorLookup : public host::TObject {
 public:
  HOST_CLASS_NAME(TColorLookup)
  TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  virtual uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) = 0;
  // Entries of the target palette; a lookup with 0 colors must not be used.
  int32_t GetColors() const { return FColors; }

 protected:
  void SetColors(int32_t Value) { FColors = Value; }

 private:
  int32_t FColors = 0;
};

// A lookup class: its name and a factory that builds a lookup for a palette.
// "The same class" is identity of descriptors, so compare their addresses.
class TColorLookupClass {
 public:
  using TCreate = std::unique_ptr<TColorLookup> (*)(host::HPALETTE Palette);
  constexpr TColorLookupClass(const char* AClassName, TCreate ACreate) : FClassName(AClassName), FCreate(ACreate) {}
  TColorLookupClass(const TColorLookupClass&) = delete;
  TColorLookupClass& operator=(const TColorLookupClass&) = delete;

  const char* ClassName() const { return FClassName; }
  std::unique_ptr<TColorLookup> Create(host::HPALETTE Palette) const { return FCreate(Palette); }

  // A factory for any lookup class T constructed from a palette handle:
  //   const TColorLookupClass TMyLookupClass{"TMyLookup", &TColorLookupClass::Construct<TMyLookup>};
  template <class T>
  static std::unique_ptr<TColorLookup> Construct(host::HPALETTE Palette) {
    return std::make_unique<T>(Palette);
  }

 private:
  const char* FClassName;
  TCreate FCreate;
};

// Nearest entry of a host palette by squared RGB distance, the lowest index
// on ties (the host's nearest-palette-index rule). The entries are fetched
// once, when the lookup is made; the palette handle stays the caller's.
class TSlowColorLookup final : public TColorLookup {
 public:
  // The color space is cut into 32 x 32 x 32 cells of 8 x 8 x 8 colors. When
  // a cell is first visited it lists, in index order (so ties still go to
  // the lowest index), the entries that can be nearest to some color inside
  // it; a search then measures only those, four or five for a typical
  // 256-color palette. The lists share one pool.
  static constexpr int32_t CellBits = 5;  // per channel

 private:
  struct TCandidate {
    uint8_t red, green, blue, index;
  };
  struct TCell {
    int32_t start = -1;  // in FCandidates; -1 until built
    int32_t count = 0;
  };

 public:
  HOST_CLASS_NAME(TSlowColorLookup)
  explicit TSlowColorLookup(host::HPALETTE Palette);
  ~TSlowColorLookup() override;
  // Without entries the index is 0 and R, G, B are left as they were.
  // Defined here, so that a row loop that knows this type makes no call per
  // pixel; only the first visit of a cell calls out, to build its list.
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    if (!FPaletteEntries) return 0;
    constexpr int32_t shift = 8 - CellBits;
    const int32_t cell = (Red >> shift) << (2 * CellBits) | (Green >> shift) << CellBits | Blue >> shift;
    if (FCells[size_t(cell)].start < 0) BuildCell(cell);
    const TCell& found = FCells[size_t(cell)];
    const TCandidate* candidate = FCandidates.data() + found.start;
    // Distance (at most 3 * 255^2, 18 bits) above the index: the smallest key
    // is the nearest entry, and among equally near ones the lowest index.
    int32_t best_key = INT32_MAX;
    for (int32_t i = 0; i < found.count; ++i) {
      const int32_t dr = int32_t(candidate[i].red) - Red;
      const int32_t dg = int32_t(candidate[i].green) - Green;
      const int32_t db = int32_t(candidate[i].blue) - Blue;
      best_key = std::min(best_key, (dr * dr + dg * dg + db * db) << 8 | candidate[i].index);
    }
    const uint8_t best = uint8_t(best_key);
    const host::PALETTEENTRY& chosen = FPaletteEntries[best];
    R = chosen.peRed;
    G = chosen.peGreen;
    B = chosen.peBlue;
    return best;
  }

 private:
  void BuildCell(int32_t Cell);

  std::unique_ptr<host::PALETTEENTRY[]> FPaletteEntries;  // owned, GetColors() entries; absent when empty
  host::HPALETTE FPalette;                                // not owned
  std::vector<TCandidate> FCandidates;                    // the lists, cell after cell as built
  std::vector<TCell> FCells;
};

// The 6x6x6 web palette: index r * 36 + g * 6 + b with each level (v + 3) / 51.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  HOST_CLASS_NAME(TNetscapeColorLookup)
  explicit TNetscapeColorLookup(host::HPALETTE) { SetColors(216); }
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    const int32_t r = (Red + 3) / 51;
    const int32_t g = (Green + 3) / 51;
    const int32_t b = (Blue + 3) / 51;
    R = uint8_t(r * 51);
    G = uint8_t(g * 51);
    B = uint8_t(b * 51);
    return uint8_t(r * 36 + g * 6 + b);
  }
};

// 256 grays, index = (77 R + 150 G + 29 B) / 256.
class TGrayScaleLookup final : public TColorLookup {
 public:
  HOST_CLASS_NAME(TGrayScaleLookup)
  explicit TGrayScaleLookup(host::HPALETTE) { SetColors(256); }
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    const uint8_t gray = uint8_t((77 * Red + 150 * Green + 29 * Blue) / 256);
    R = G = B = gray;
    return gray;
  }
};

// Black (0) and white (1); a weighted sum of exactly 127 * 256 is black.
class TMonochromeLookup final : public TColorLookup {
 public:
  HOST_CLASS_NAME(TMonochromeLookup)
  explicit TMonochromeLookup(host::HPALETTE) { SetColors(2); }
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    if (77 * Red + 150 * Green + 29 * Blue > 32512) {
      R = G = B = 255;
      return 1;
    }
    R = G = B = 0;
    return 0;
  }
};

// Descriptors of the four lookups (TSlowColorLookupClass is declared in
// settings.h too, as the initial TGenericColorMapper).
extern const TColorLookupClass TSlowColorLookupClass;
extern const TColorLookupClass TNetscapeColorLookupClass;
extern const TColorLookupClass TGrayScaleLookupClass;
extern const TColorLookupClass TMonochromeLookupClass;

}  // namespace gif
