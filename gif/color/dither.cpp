#include "gif/color/dither.h"

#include <algorithm>

namespace gif {

using namespace host;

TDitherEngine::TDitherEngine(int32_t AWidth, TColorLookup* Lookup) : FLookup(Lookup), FWidth(std::max(AWidth, 0)) {
  for (int32_t e = -255; e <= 255; ++e) FErrorLimit[e + 255] = e;
}

void TDitherEngine::SetErrorLimits(int32_t Knee1, int32_t Knee2) {
  for (int32_t e = 0; e <= 255; ++e) {
    const int32_t limited = e < Knee1 ? e : e < Knee2 ? (e + Knee1) / 2 : (Knee1 + Knee2) / 2;
    FErrorLimit[255 + e] = limited;
    FErrorLimit[255 - e] = -limited;
  }
}

void TDitherEngine::Reset() {
  FDirection = 1;
  FColumn = 0;
}

void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  FColumn = FDirection == 1 ? 0 : FWidth - 1;
}

// --- Floyd-Steinberg ------------------------------------------------------------

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t AWidth, TColorLookup* Lookup)
    : TDitherEngine(AWidth, Lookup),
      ErrorsR(std::make_unique_for_overwrite<int32_t[]>(size_t(FWidth) + 2)),
      ErrorsG(std::make_unique_for_overwrite<int32_t[]>(size_t(FWidth) + 2)),
      ErrorsB(std::make_unique_for_overwrite<int32_t[]>(size_t(FWidth) + 2)) {
  SetErrorLimits(16, 48);
}

void TFloydSteinbergDitherer::PlaceCursors() {
  const size_t term = FDirection == 1 ? 0 : size_t(FWidth) + 1;
  ErrorR = ErrorsR.get() + term;
  ErrorG = ErrorsG.get() + term;
  ErrorB = ErrorsB.get() + term;
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  std::fill_n(ErrorsR.get(), FWidth + 2, 0);
  std::fill_n(ErrorsG.get(), FWidth + 2, 0);
  std::fill_n(ErrorsB.get(), FWidth + 2, 0);
  PlaceCursors();
  CurrentErrorR = CurrentErrorG = CurrentErrorB = 0;
  BelowErrorR = BelowErrorG = BelowErrorB = 0;
  BelowPrevErrorR = BelowPrevErrorG = BelowPrevErrorB = 0;
}

void TFloydSteinbergDitherer::NextLine() {
  *ErrorR = BelowPrevErrorR;
  *ErrorG = BelowPrevErrorG;
  *ErrorB = BelowPrevErrorB;
  CurrentErrorR = CurrentErrorG = CurrentErrorB = 0;
  BelowErrorR = BelowErrorG = BelowErrorB = 0;
  BelowPrevErrorR = BelowPrevErrorG = BelowPrevErrorB = 0;
  TDitherEngine::NextLine();
  PlaceCursors();
}

// --- 5x3 kernels ----------------------------------------------------------------

T5by3Ditherer::T5by3Ditherer(int32_t AWidth, TColorLookup* Lookup) : TDitherEngine(AWidth, Lookup), FRows(FWidth) {
  SetErrorLimits(8, 32);
}

void T5by3Ditherer::Reset() {
  TDitherEngine::Reset();
  FRows.Clear();
  FDirection2 = 2 * FDirection;
  FRows.Place(FColumn);
}

void T5by3Ditherer::NextLine() {
  FRows.Rotate();
  TDitherEngine::NextLine();
  FDirection2 = 2 * FDirection;
  FRows.Place(FColumn);
}

// --- Stevenson-Arce -------------------------------------------------------------

TSteveArcheDitherer::TSteveArcheDitherer(int32_t AWidth, TColorLookup* Lookup)
    : TDitherEngine(AWidth, Lookup), FRows(FWidth) {
  SetErrorLimits(8, 16);
}

void TSteveArcheDitherer::Reset() {
  TDitherEngine::Reset();
  FRows.Clear();
  FDirection2 = 2 * FDirection;
  FDirection3 = 3 * FDirection;
  FRows.Place(FColumn);
}

void TSteveArcheDitherer::NextLine() {
  FRows.Rotate();
  TDitherEngine::NextLine();
  FDirection2 = 2 * FDirection;
  FDirection3 = 3 * FDirection;
  FRows.Place(FColumn);
}

// --- Burkes ---------------------------------------------------------------------

TBurkesDitherer::TBurkesDitherer(int32_t AWidth, TColorLookup* Lookup) : TDitherEngine(AWidth, Lookup), FRows(FWidth) {
  SetErrorLimits(16, 48);
}

void TBurkesDitherer::Reset() {
  TDitherEngine::Reset();
  FRows.Clear();
  FDirection2 = 2 * FDirection;
  FRows.Place(FColumn);
}

void TBurkesDitherer::NextLine() {
  FRows.Rotate();
  TDitherEngine::NextLine();
  FDirection2 = 2 * FDirection;
  FRows.Place(FColumn);
}

}  // namespace gif
