#include "gif/optimize/animation_quality.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "gif/optimize/animation_pass.h"
#include "gif/optimize/internal/index_choice.h"
#include "gif/render/frame_composer.h"

namespace gif {

std::optional<TAnimationQuality> CompareAnimations(TGIFImage& Image, TGIFImage& Reference) {
  TGIFFrameComposer image(Image);
  TGIFFrameComposer reference(Reference);
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  if (width != reference.GetWidth() || height != reference.GetHeight()) return std::nullopt;
  CheckAnimationPassPixels(Image, width, height);
  CheckAnimationPassPixels(Reference, width, height);
  const size_t pixels = size_t(width) * size_t(height);
  const ptrdiff_t stride = ptrdiff_t(width) * 4;
  std::vector<uint8_t> shown(pixels * 4);
  std::vector<uint8_t> wanted(pixels * 4);
  TAnimationQuality quality;
  double squares = 0;
  int32_t max_squared = 0;
  for (;;) {
    const bool more = image.ComposeNextFrame(shown.data(), stride);
    if (more != reference.ComposeNextFrame(wanted.data(), stride)) return std::nullopt;
    if (!more) break;
    ++quality.frames;
    int64_t frame_squares = 0;
    for (size_t i = 0; i < pixels * 4; i += 4) {
      const uint8_t* a = shown.data() + i;
      const uint8_t* b = wanted.data() + i;
      max_squared = std::max(max_squared, lossy_distance_squared(a, b));
      // A transparent pixel as black.
      for (size_t c = 0; c < 3; ++c) {
        const int32_t difference = (a[3] != 0 ? a[c] : 0) - (b[3] != 0 ? b[c] : 0);
        frame_squares += difference * difference;
      }
    }
    squares += double(frame_squares);
  }
  const double values = double(quality.frames) * double(pixels) * 3;
  quality.mse = values > 0 ? squares / values : 0;
  quality.psnr =
      quality.mse > 0 ? 10 * std::log10(255.0 * 255.0 / quality.mse) : std::numeric_limits<double>::infinity();
  quality.max_distance = distance_from_squared(max_squared);
  return quality;
}

}  // namespace gif
