// The measure of lossy optimizing (TGIFAnimationOptimizeSettings::lossy): a
// frame's pixels may change their index wherever the new one shows a color
// close enough to the original animation's, so that the LZW strings run
// longer and the file gets smaller.
#pragma once

#include <cstdint>

namespace gif {

// The highest lossy level.
inline constexpr int32_t GIFMaxLossy = 200;

// The distance of two composed pixels, RGBA bytes each: the Euclidean
// distance of their RGB values, rounded up to a whole number. Two
// transparent pixels (alpha 0) lie at 0; a transparent pixel and an opaque
// one farther apart than any bound.
int32_t LossyDistance(const uint8_t* A, const uint8_t* B);

// f(N), the bound of lossy level Lossy (clamped to 0 to GIFMaxLossy): the
// largest LossyDistance a composed pixel of the result may have from the
// original's. The smaller of N / 2 and 8 + N / 12, rounded up: 0 at level
// 0, 5 at 10, 10 at 20, 12 at 40, 15 at 80, 18 at 120 and 25 at 200 (the
// steep start and the gentle rest come from bench/lossy_bench's curves).
int32_t LossyBound(int32_t Lossy);

}  // namespace gif
