// The distance of two composed pixels, as lossy optimizing measures it.
#pragma once

#include <cstdint>

namespace gif {

// The squared Euclidean distance of the RGB values of two composed pixels
// (RGBA bytes): LossyDistance squared, without the root. Two transparent
// pixels lie at 0, a transparent and an opaque one at kFarDistance.
inline constexpr int32_t kFarDistance = 1 << 30;
inline int32_t lossy_distance_squared(const uint8_t* A, const uint8_t* B) {
  if (A[3] == 0 || B[3] == 0) return A[3] == B[3] ? 0 : kFarDistance;
  const int32_t red = A[0] - B[0];
  const int32_t green = A[1] - B[1];
  const int32_t blue = A[2] - B[2];
  return red * red + green * green + blue * blue;
}

// The root of a squared distance, rounded up: LossyDistance from
// lossy_distance_squared (kFarDistance stays).
inline int32_t distance_from_squared(int32_t Squared) {
  if (Squared == kFarDistance) return kFarDistance;
  int32_t root = 0;
  while (root * root < Squared) ++root;
  return root;
}

}  // namespace gif
