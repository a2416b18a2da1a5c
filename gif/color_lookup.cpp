/*
 * Finds the palette entry nearest to a color by squared RGB distance, comparing only a short list
 * of candidates. The color cube is cut into cells of 16 values per channel; the first lookup in a
 * cell builds its list, and later ones reuse it. The constructor copies the palette entries, and
 * without that copy no cell table exists, so a lookup tests for it first. Lookups append to shared
 * tables, so one object must not serve several threads at once.
 */
#include "gif/color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace gif {

namespace {

constexpr int32_t CellCount = 16 * 16 * 16;

// The top four bits of each channel, red highest: (200, 100, 50) gives 12, 6 and 3, so cell 12 *
// 256 + 6 * 16 + 3 = 3171.
int32_t cell_of(uint8_t Red, uint8_t Green, uint8_t Blue) {
  return ((Red >> 4) << 8) | ((Green >> 4) << 4) | (Blue >> 4);
}

// Squared distances from a value to the nearest and the farthest point of
// the interval [Low, Low + 15].
int32_t near_square(int32_t Value, int32_t Low) {
  const int32_t d = Value < Low ? Low - Value : Value > Low + 15 ? Value - (Low + 15) : 0;
  return d * d;
}
int32_t far_square(int32_t Value, int32_t Low) {
  const int32_t d = std::max(std::abs(Value - Low), std::abs(Value - (Low + 15)));
  return d * d;
}

}  // namespace

TSlowColorLookup::TSlowColorLookup(HPALETTE Palette) : FPalette(Palette) {
  SetColors(int32_t(GetPaletteEntries(FPalette, 0, 256, nullptr)));
  if (GetColors() <= 0) {
    SetColors(0);
    return;
  }
  // With at most 256 entries, each index fits the uint8_t kept in the candidate lists.
  const uint32_t Wanted = uint32_t(std::min(GetColors(), 256));
  FPaletteEntries = std::make_unique<PALETTEENTRY[]>(Wanted);
  SetColors(int32_t(GetPaletteEntries(FPalette, 0, Wanted, FPaletteEntries.get())));
  if (GetColors() == 0) {
    FPaletteEntries.reset();
    return;
  }
  // Room for the worst case, where each cell keeps the whole palette: 4096 * 256 bytes for 256
  // entries.
  FCandidates.reserve(size_t(CellCount) * size_t(GetColors()));
  FCellStart.assign(CellCount, -1);
  FCellCount.assign(CellCount, 0);
}

TSlowColorLookup::~TSlowColorLookup() = default;

// An entry nearest to a color c of the cell is no farther from c than the
// entry whose farthest point of the cell is closest (that distance bounds
// every c); so only entries whose nearest point lies within that bound can win.
void TSlowColorLookup::BuildCell(int32_t Cell) {
  const int32_t LowR = (Cell >> 8) << 4;
  const int32_t LowG = ((Cell >> 4) & 15) << 4;
  const int32_t LowB = (Cell & 15) << 4;
  const int32_t Count = GetColors();
  int32_t Bound = INT32_MAX;
  for (int32_t i = 0; i < Count; ++i) {
    const PALETTEENTRY& e = FPaletteEntries[i];
    Bound = std::min(Bound, far_square(e.peRed, LowR) + far_square(e.peGreen, LowG) + far_square(e.peBlue, LowB));
  }
  FCellStart[Cell] = int32_t(FCandidates.size());
  for (int32_t i = 0; i < Count; ++i) {
    const PALETTEENTRY& e = FPaletteEntries[i];
    if (near_square(e.peRed, LowR) + near_square(e.peGreen, LowG) + near_square(e.peBlue, LowB) <= Bound)
      FCandidates.push_back(uint8_t(i));
  }
  // A cell can keep all 256 entries, one more than a uint8_t count could hold.
  FCellCount[Cell] = uint16_t(int32_t(FCandidates.size()) - FCellStart[Cell]);
}

uint8_t TSlowColorLookup::Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  if (!FPaletteEntries) return 0;
  const int32_t Cell = cell_of(Red, Green, Blue);
  if (FCellStart[Cell] < 0) BuildCell(Cell);
  // Taken after BuildCell, which appends to this vector. The list has at least one element,
  // because the entry that set the bound also passes the test against it.
  const uint8_t* Candidate = FCandidates.data() + FCellStart[Cell];
  const uint8_t* End = Candidate + FCellCount[Cell];
  uint8_t Best = *Candidate;
  int32_t BestDistance = INT32_MAX;
  for (; Candidate != End; ++Candidate) {
    const PALETTEENTRY& e = FPaletteEntries[*Candidate];
    const int32_t dr = int32_t(e.peRed) - Red;
    const int32_t dg = int32_t(e.peGreen) - Green;
    const int32_t db = int32_t(e.peBlue) - Blue;
    const int32_t Distance = dr * dr + dg * dg + db * db;
    // Candidates are in ascending index order, so the strict comparison gives a tie to the lowest
    // index.
    if (Distance < BestDistance) {
      BestDistance = Distance;
      Best = *Candidate;
    }
  }
  const PALETTEENTRY& Chosen = FPaletteEntries[Best];
  R = Chosen.peRed;
  G = Chosen.peGreen;
  B = Chosen.peBlue;
  return Best;
}

const TColorLookupClass TSlowColorLookupClass{"TSlowColorLookup", &TColorLookupClass::Construct<TSlowColorLookup>};
const TColorLookupClass TNetscapeColorLookupClass{"TNetscapeColorLookup",
                                                  &TColorLookupClass::Construct<TNetscapeColorLookup>};
const TColorLookupClass TGrayScaleLookupClass{"TGrayScaleLookup", &TColorLookupClass::Construct<TGrayScaleLookup>};
const TColorLookupClass TMonochromeLookupClass{"TMonochromeLookup", &TColorLookupClass::Construct<TMonochromeLookup>};

}  // namespace gif
