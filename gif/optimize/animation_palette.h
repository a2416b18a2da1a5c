// One palette of few colors for a whole animation: the refined palette of
// what its frames show, every frame redrawn through it.
#pragma once

#include <cstdint>

#include "gif/format/types.h"

namespace gif {

class TGIFImage;

// Leaves Image as it is and returns false when no color table has more than
// Colors entries in use: for each table, the indices that the pixels of the
// frames drawing with it hold (a frame's transparent index among them when
// its pixels use it). Otherwise gives Image one global table of at most
// Colors entries, returns true, and keeps its frames, their geometry,
// disposal, delays and extensions and the loop count:
//   - the table is the refined palette (TRefinedPalette) of the composed
//     frames (TGIFFrameComposer), sampled evenly when they hold more than a
//     few million pixels, and one entry more for transparency when a frame's
//     pixels use its transparent index; every transparent frame takes that
//     entry as its transparent index (a frame marked transparent in a
//     document without such pixels becomes opaque);
//   - the local tables are dropped, and each frame's pixels, through the
//     colors it drew with, are reduced to the table within the frame with
//     Dither; transparent pixels stay transparent and diffuse no error;
//   - the background color index moves to the entry nearest to the old
//     background color.
// Throws std::out_of_range for Colors outside 2..256 or a Dither outside the
// enumeration, GIFException sPassTooLarge for a pass beyond
// GIFMaximumPassPixels and sNoColorTable for a frame without any colors.
bool ReduceAnimationColors(TGIFImage& Image, int32_t Colors, TDitherMode Dither = dmNearest);

}  // namespace gif
