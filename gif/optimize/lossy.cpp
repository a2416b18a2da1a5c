#include "gif/optimize/lossy.h"

#include <algorithm>

#include "gif/optimize/internal/lossy_distance.h"

namespace gif {

int32_t LossyDistance(const uint8_t* A, const uint8_t* B) {
  return distance_from_squared(lossy_distance_squared(A, B));
}

int32_t LossyBound(int32_t Lossy) {
  const int32_t level = std::clamp(Lossy, 0, GIFMaxLossy);
  // The smaller of N / 2 and 8 + N / 12, rounded up: the two lines meet at
  // level 20.
  return std::min((level + 1) / 2, 8 + (level + 11) / 12);
}

}  // namespace gif
