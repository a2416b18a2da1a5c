/*
 * Keeps the serpentine walk and error-limit table the dither engines share, and carries
 * Floyd-Steinberg's pending error from row to row.
 */
#include "gif/color/dither.h"

#include <algorithm>

namespace gif {

using namespace host;

TDitherEngine::TDitherEngine(int32_t AWidth, TColorLookup* Lookup) : FLookup(Lookup), FWidth(std::max(AWidth, 0)) {
  for (int32_t e = -255; e <= 255; ++e) FErrorLimit[e + 255] = e;
}

void TDitherEngine::SetErrorLimits(int32_t Knee1, int32_t Knee2) {
  for (int32_t e = 0; e <= 255; ++e) {
    // With knees 16 and 48, an error of 40 becomes 28, and 48 or more becomes 32.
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
    : TDitherEngine(AWidth, Lookup), FRows(FWidth) {
  SetErrorLimits(16, 48);
}

void TFloydSteinbergDitherer::StartRow() {
  std::fill_n(FCurrent, 3, 0);
  std::fill_n(FBelow, 3, 0);
  std::fill_n(FBelowPrev, 3, 0);
  // One column behind the first pixel: term 0 going right, FWidth + 1 going left.
  FRows.Place(FColumn - FDirection);
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  // The row storage is allocated uninitialized, so this must precede the first pixel.
  FRows.Clear();
  StartRow();
}

void TFloydSteinbergDitherer::NextLine() {
  // The cursor has reached the last pixel's column; store its share before StartRow zeroes it.
  for (int c = 0; c < 3; ++c) *FRows.Cursor(c, 0) = FBelowPrev[c];
  TDitherEngine::NextLine();
  StartRow();
}

}  // namespace gif
