// The settings of encode as gifsmith's command line or the Python module's
// arguments give them, which the reading of pictures, the work on palettes
// and the making of frames share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/settings.h"
#include "gif/format/types.h"

namespace tool {

// best: the octree palette refined by k-means (gif/color/palette_refine.h),
// the default with --reduction quantize.
enum TQuality { qlNormal, qlBest };

struct TEncodeSettings {
  std::string output;
  gif::TColorReduction reduction;
  std::optional<gif::TDitherMode> dither;  // empty: auto, chosen for each picture (ChooseDither)
  int32_t bits;
  TQuality quality;
  std::vector<int32_t> delays;  // one a frame, the last repeated; empty: none set
  std::optional<int32_t> loop;
  std::optional<gif::TGraphicsColor> transparent;
  bool global_palette = false;  // one color table for every frame made from a picture

  // The color of transparent pixels in the color table.
  gif::TGraphicsColor TransparentColor() const { return transparent.value_or(gif::GIFDefaultTransparentColor); }
};

// The quality when none is given: best with the reduction quantize.
inline TQuality DefaultQuality(gif::TColorReduction Reduction) {
  return Reduction == gif::rmQuantize ? qlBest : qlNormal;
}

// The dither when none is given: auto with the quality best, else
// Floyd-Steinberg's.
inline std::optional<gif::TDitherMode> DefaultDither(TQuality Quality) {
  return Quality == qlBest ? std::nullopt : std::optional(gif::dmFloydSteinberg);
}

}  // namespace tool
