/*
 * Compares two animations in two independent ways. The pixel comparison runs one frame composer
 * per animation in lockstep, folds each pair of composed frames into running totals, and derives
 * the mean, PSNR and largest distance once both end. The timing comparison composes nothing: it
 * reads delays and loop counts from the documents, and stops at the first mismatch. Neither result
 * covers the other, so a caller that needs both must ask for both.
 */
#include "gif/optimize/animation_quality.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/loop_extension.h"
#include "gif/optimize/animation_pass.h"
#include "gif/optimize/internal/lossy_distance.h"
#include "gif/render/frame_composer.h"

namespace gif {

namespace {

// The delays of the frames with an image, in order.
std::vector<int32_t> shown_delays(const TGIFImage& Image) {
  std::vector<int32_t> delays;
  const TGIFImageList& frames = *Image.GetImages();
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const TGIFFrame& frame = *frames.GetFrame(i);
    if (frame.GetEmpty()) continue;
    const TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
    delays.push_back(gce != nullptr ? gce->GetDelay() : 0);
  }
  return delays;
}

int32_t loops_of(const TGIFImage& Image) {
  const TGIFAppExtNSLoop* loop = FirstLoopExtension(Image);
  return loop != nullptr ? loop->GetLoops() : 1;
}

}  // namespace

std::optional<TAnimationQuality> CompareAnimations(TGIFImage& Image, TGIFImage& Reference) {
  TGIFFrameComposer image(Image);
  TGIFFrameComposer reference(Reference);
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  // One stride and one pixel count serve both buffers below, so the sizes must match before
  // anything is composed.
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
    // Both composers advance on every round, which keeps the frames paired. If one ends first, the
    // totals gathered so far are dropped.
    if (more != reference.ComposeNextFrame(wanted.data(), stride)) return std::nullopt;
    if (!more) break;
    ++quality.frames;
    // Summed as an integer, so a frame's total is exact before it joins the floating-point sum; a
    // pixel adds at most 3 * 255 * 255 = 195075.
    int64_t frame_squares = 0;
    for (size_t i = 0; i < pixels * 4; i += 4) {
      const uint8_t* a = shown.data() + i;
      const uint8_t* b = wanted.data() + i;
      max_squared = std::max(max_squared, lossy_distance_squared(a, b));
      // A transparent pixel as black.
      for (size_t c = 0; c < 3; ++c) {
        // Opaque 200 against transparent gives 200 and adds 40000; two transparent pixels add 0
        // whatever their color bytes hold.
        const int32_t difference = (a[3] != 0 ? a[c] : 0) - (b[3] != 0 ? b[c] : 0);
        frame_squares += difference * difference;
      }
    }
    squares += double(frame_squares);
  }
  // Zero when no frame was composed, which then gives an mse of 0 and an infinite psnr instead of
  // a division by zero.
  const double values = double(quality.frames) * double(pixels) * 3;
  quality.mse = values > 0 ? squares / values : 0;
  // An mse of 65.025 gives a ratio of 1000, so 30 dB.
  quality.psnr =
      quality.mse > 0 ? 10 * std::log10(255.0 * 255.0 / quality.mse) : std::numeric_limits<double>::infinity();
  quality.max_distance = distance_from_squared(max_squared);
  return quality;
}

}  // namespace gif

namespace gif {

std::optional<std::string> AnimationTimingDifference(const TGIFImage& Image, const TGIFImage& Reference) {
  const std::vector<int32_t> delays = shown_delays(Image);
  const std::vector<int32_t> wanted = shown_delays(Reference);
  // The loop below indexes both lists by the size of the first, so this check has to precede it.
  if (delays.size() != wanted.size())
    return std::to_string(delays.size()) + " frames instead of " + std::to_string(wanted.size());
  for (size_t i = 0; i < delays.size(); ++i)
    if (delays[i] != wanted[i])
      return "frame " + std::to_string(i + 1) + " shows for " + std::to_string(delays[i]) + " instead of " +
             std::to_string(wanted[i]) + " hundredths of a second";
  if (delays.size() > 1 && loops_of(Image) != loops_of(Reference))
    return "a loop count of " + std::to_string(loops_of(Image)) + " instead of " + std::to_string(loops_of(Reference));
  return std::nullopt;
}

}  // namespace gif
