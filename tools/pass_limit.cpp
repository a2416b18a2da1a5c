/*
 * Applies the user's pixel limit to the library's global setting and words the refusal of a pass
 * that exceeds it.
 */
#include "tools/pass_limit.h"

#include <limits>

#include "gif/format/settings.h"
#include "gif/optimize/animation_pass.h"

namespace tool {

void ApplyPassLimit(const TArguments& Args) {
  // Without the option the global keeps its current value; 0 is not accepted.
  if (const std::optional<int64_t> limit =
          ParseLargeNumber(Args, kPassLimitOption.name, 1, std::numeric_limits<int64_t>::max()))
    gif::GIFMaximumPassPixels = *limit;
}

std::string PassLimitText(const gif::TGIFImage& Image, int32_t Width, int32_t Height) {
  const int64_t pixels = gif::AnimationPassPixels(Image, Width, Height);
  const int64_t area = int64_t(Width) * int64_t(Height);
  // The frame count is pixels divided by area; an empty area gives 0 instead of a division by
  // zero.
  return "one pass composes " + std::to_string(pixels) + " pixels (" + std::to_string(area > 0 ? pixels / area : 0) +
         " frames of " + std::to_string(Width) + " x " + std::to_string(Height) + "), more than the limit of " +
         std::to_string(gif::GIFMaximumPassPixels) + " (" + std::string(kPassLimitOption.name) + " N raises it)";
}

}  // namespace tool
