#include "gif/color/color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace gif {

using namespace host;

namespace {

constexpr int32_t kCellBits = TSlowColorLookup::CellBits;
constexpr int32_t kCellSide = 256 >> kCellBits;
constexpr int32_t kCellCount = 1 << (3 * kCellBits);
constexpr int32_t kCellMask = (1 << kCellBits) - 1;
// Room for the lists of a typical photograph's cells; the pool grows beyond.
constexpr size_t kInitialCandidates = 65536;

// Squared distances from a value to the nearest and the farthest point of
// the interval [Low, Low + kCellSide - 1].
int32_t near_square(int32_t Value, int32_t Low) {
  const int32_t high = Low + kCellSide - 1;
  const int32_t d = Value < Low ? Low - Value : Value > high ? Value - high : 0;
  return d * d;
}
int32_t far_square(int32_t Value, int32_t Low) {
  const int32_t d = std::max(std::abs(Value - Low), std::abs(Value - (Low + kCellSide - 1)));
  return d * d;
}

}  // namespace

TSlowColorLookup::TSlowColorLookup(HPALETTE Palette) : FPalette(Palette) {
  SetColors(int32_t(GetPaletteEntries(FPalette, 0, 256, nullptr)));
  if (GetColors() <= 0) {
    SetColors(0);
    return;
  }
  const uint32_t wanted = uint32_t(std::min(GetColors(), 256));
  FPaletteEntries = std::make_unique<PALETTEENTRY[]>(wanted);
  SetColors(int32_t(GetPaletteEntries(FPalette, 0, wanted, FPaletteEntries.get())));
  if (GetColors() == 0) {
    FPaletteEntries.reset();
    return;
  }
  FCandidates.reserve(kInitialCandidates);
  FCells.assign(kCellCount, TCell{});
}

TSlowColorLookup::~TSlowColorLookup() = default;

// An entry nearest to a color c of the cell is no farther from c than the
// entry whose farthest point of the cell is closest (that distance bounds
// every c); so only entries whose nearest point lies within that bound can win.
void TSlowColorLookup::BuildCell(int32_t Cell) {
  const int32_t low_r = (Cell >> (2 * kCellBits)) * kCellSide;
  const int32_t low_g = ((Cell >> kCellBits) & kCellMask) * kCellSide;
  const int32_t low_b = (Cell & kCellMask) * kCellSide;
  const int32_t count = GetColors();
  int32_t bound = INT32_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const PALETTEENTRY& e = FPaletteEntries[i];
    bound = std::min(bound, far_square(e.peRed, low_r) + far_square(e.peGreen, low_g) + far_square(e.peBlue, low_b));
  }
  TCell& built = FCells[size_t(Cell)];
  built.start = int32_t(FCandidates.size());
  for (int32_t i = 0; i < count; ++i) {
    const PALETTEENTRY& e = FPaletteEntries[i];
    if (near_square(e.peRed, low_r) + near_square(e.peGreen, low_g) + near_square(e.peBlue, low_b) <= bound)
      FCandidates.push_back({e.peRed, e.peGreen, e.peBlue, uint8_t(i)});
  }
  built.count = int32_t(FCandidates.size()) - built.start;
}

const TColorLookupClass TSlowColorLookupClass{"TSlowColorLookup", &TColorLookupClass::Construct<TSlowColorLookup>};
const TColorLookupClass TNetscapeColorLookupClass{"TNetscapeColorLookup",
                                                  &TColorLookupClass::Construct<TNetscapeColorLookup>};
const TColorLookupClass TGrayScaleLookupClass{"TGrayScaleLookup", &TColorLookupClass::Construct<TGrayScaleLookup>};
const TColorLookupClass TMonochromeLookupClass{"TMonochromeLookup", &TColorLookupClass::Construct<TMonochromeLookup>};

}  // namespace gif
