// Picking, dropping, reordering and appending the frames of an animation.
// Each keeps what every remaining frame shows: a frame that was drawn over
// a frame that is gone, or that now comes after another, is recomposed so
// that it shows the same picture. Frames are counted as FramesWithImages
// counts them; the frames of extensions only stay at the end, and the loop
// count stays, once, on the first frame.
#pragma once

#include <cstdint>
#include <span>

#include "gif/edit/animation_frames.h"
#include "gif/format/document.h"

namespace gif {

// A frame for an arranged document: the shown frame Shown (counted among
// the frames with an image) of Image, whose pass ShownFrames is
// (ComposeShownFrames of Image).
struct TGIFFramePick {
  TGIFImage* image;
  const TGIFShownFrames* shown_frames;
  int32_t shown;
};

// Replaces the frames with an image of Image by copies of the frames
// Picks, in that order, on a logical screen of Width x Height (at least the
// screen of every pick's document), each picture at the top left. A copy
// keeps its colors (its own table where the global one differs), extensions
// and timing. Where the copy would not show the picture its frame showed in
// its own document (it was drawn over a frame that is dropped or moved), it
// becomes a frame of the whole screen with that picture (reduced to 255
// colors, by the refined palette, when it has more), and the frame before
// it is disposed of to the background when the picture needs the screen
// cleared. The copies keep the loop extensions their frames hold, so a
// frame picked twice brings two and a dropped one takes its own away:
// SetLoops sets the count once afterwards. Throws GIFException
// sNoFrameLeft for no picks, host::EListError for a pick past its pass and
// sBadDimension for a screen smaller than a pick's, before anything
// changes; TGIFEditException sFrameNotKept when the result would not show
// every pick's picture; composing the result throws as ComposeShownFrames
// does.
void ArrangeFrames(TGIFImage& Image, std::span<const TGIFFramePick> Picks, int32_t Width, int32_t Height);

// Keeps the frames listed, in that order; a frame may be listed more than
// once. Throws host::EListError for a number past the last frame, and as
// ArrangeFrames does.
void SelectFrames(TGIFImage& Image, std::span<const int32_t> Frames);

// Drops the frames listed (in any order, repeats allowed). Throws as
// SelectFrames does; dropping every frame throws sNoFrameLeft.
void DeleteFrames(TGIFImage& Image, std::span<const int32_t> Frames);

// Plays the frames backwards.
void ReverseFrames(TGIFImage& Image);

// Adds the frames of Other after those of Image, with their colors and
// timing; the logical screen grows to hold them.
void AppendFrames(TGIFImage& Image, TGIFImage& Other);

}  // namespace gif
