// What the editing functions share: frames drawn, cleared and replaced by
// pictures of the whole screen, a color table for pictures, and the check
// that an edited document shows what it should.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "gif/edit/rgba_pixels.h"
#include "gif/format/color_map.h"
#include "gif/format/document.h"
#include "gif/format/types.h"
#include "platform/sysutils.h"

namespace gif {

// Draws Frame over Screen (Width x Height) as composing does.
void draw_frame(TGIFImage& Image, const TGIFFrame& Frame, int32_t Width, int32_t Height, TRGBAPixels& Screen);

// Makes Area of Screen (Width wide) transparent.
void clear_area(TRGBAPixels& Screen, int32_t Width, const host::TRect& Area);

bool has_transparent_pixel(const TRGBAPixels& Picture);

// A color table for Pictures (Width wide): their opaque colors when they
// fit beside one transparent entry, which the pictures' own transparent
// pixels or the optimizer's merging of pixels that repeat take; otherwise
// the refined palette of them all.
std::vector<TGIFColor> palette_for(std::span<const TRGBAPixels* const> Pictures, int32_t Width);

// Maps the pixels of pictures to the nearest entry of a color table.
class TColorMatch {
 public:
  explicit TColorMatch(const std::vector<TGIFColor>& Colors) : FColors(Colors) {}

  uint8_t IndexOf(uint32_t Pixel);

 private:
  const std::vector<TGIFColor>& FColors;
  std::unordered_map<uint32_t, uint8_t> FKnown;
};

// Map holds Colors and, when Transparent or Colors is empty, one entry
// after them for the transparent index.
void fill_color_map(TGIFColorMap& Map, const std::vector<TGIFColor>& Colors, bool Transparent);

// Frame becomes a frame of the whole screen (Width x Height) showing
// Picture through the colors Colors, which its table holds from index 0 on,
// with the index after them transparent where Picture is, or with Always
// also where it is not (for the optimizer to use). Its extensions stay.
// Returns the picture as the frame shows it.
TRGBAPixels set_picture(TGIFFrame& Frame, const TRGBAPixels& Picture, int32_t Width, int32_t Height,
                        const std::vector<TGIFColor>& Colors, TColorMatch& Match, bool Always = false);

// Frame becomes a frame of the whole screen with Picture, in a color table
// of its own; returns the picture as it shows (with fewer colors when
// Picture has more than fit).
TRGBAPixels set_picture_with_own_colors(TGIFFrame& Frame, const TRGBAPixels& Picture, int32_t Width, int32_t Height);

// The index in the frame list of the first shown frame of Image whose
// composed picture is not Expected(i) (i counting the shown frames, Count
// of them expected); -1 when all are. Composing throws as
// ComposeShownFrames does.
int32_t first_difference(TGIFImage& Image, const std::function<const TRGBAPixels&(size_t Shown)>& Expected,
                         size_t Count);

}  // namespace gif
