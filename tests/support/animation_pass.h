// The renderer's pass over an animation (gif/optimize/animation_pass.h) for
// tests and fuzz targets that sweep many documents: none when a document is
// too large to compose here or cannot be rendered.
#pragma once

#include <cstdint>
#include <optional>

#include "gif/format/document.h"
#include "gif/optimize/animation_pass.h"

namespace gif_test {

// The largest logical screen, in pixels, that TryComposePass composes.
inline constexpr int64_t kMaximumPassPixels = int64_t{1} << 24;

std::optional<gif::TGIFAnimationPass> TryComposePass(gif::TGIFImage& Image, int64_t MaximumPixels = kMaximumPassPixels);

}  // namespace gif_test
