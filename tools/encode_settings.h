// The settings of gifsmith encode as its command line gives them, which the
// reading of pictures and the work on palettes share.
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

}  // namespace tool
