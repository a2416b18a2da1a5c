/*
 * Composes a pass only if the pixel count, multiplied in 64 bits, is within the limit; host
 * exceptions yield none.
 */
#include "support/animation_pass.h"

namespace gif_test {

std::optional<gif::TGIFAnimationPass> TryComposePass(gif::TGIFImage& Image, int64_t MaximumPixels) {
  if (int64_t(Image.GetWidth()) * Image.GetHeight() > MaximumPixels) return std::nullopt;
  try {
    return gif::ComposeAnimationPass(Image);
  } catch (const host::Exception&) {
    return std::nullopt;
  }
}

}  // namespace gif_test
