// Scaling an animation to another size.
#pragma once

#include <cstdint>

#include "gif/edit/animation_frames.h"
#include "gif/format/document.h"

namespace gif {

// Every frame composed, resampled to Width x Height (ResamplePicture) and
// made a frame of the whole new screen under one global color table: the
// pictures' colors when they fit, else their refined palette. A pixel whose
// resampled color stays within 4 in every channel of the color it was last
// drawn for keeps showing what it showed (so that faint blends do not
// flicker between near colors from frame to frame). The frames
// keep their extensions and timing; the disposals clear the screen where
// the next picture needs it. Best followed by Optimize, which cuts the
// frames down to what changes. Throws GIFException sBadDimension for a side
// below 1 and sImageTooLarge for a size past GIFMaximumImagePixels or
// frames past GIFMaximumDocumentPixels, before anything changes;
// TGIFEditException sResizeNotKept when a composed frame of the result is
// not its resized picture (with the steady pixels kept); composing throws as ComposeShownFrames does.
// Shown, when given, is what Image shows now (ComposeShownFrames), for a
// caller that has it already.
void ResizeAnimation(TGIFImage& Image, int32_t Width, int32_t Height);
void ResizeAnimation(TGIFImage& Image, int32_t Width, int32_t Height, const TGIFShownFrames& Shown);

}  // namespace gif
