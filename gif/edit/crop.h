// Cutting an animation to a part of its logical screen.
#pragma once

#include "gif/edit/animation_frames.h"
#include "gif/format/document.h"
#include "platform/sysutils.h"

namespace gif {

// The animation cut to Area, which lies on the logical screen: the screen
// becomes Area's size, every frame is clipped to it and moved with it, and
// a frame left without pixels becomes a transparent pixel that keeps its
// extensions and timing. Throws GIFException sCropOutsideScreen for an Area
// that is empty or reaches past the screen, before anything changes, and
// TGIFEditException sCropNotKept when a composed frame of the result is not
// the crop of the one before; composing throws as ComposeShownFrames does.
// Shown, when given, is what Image shows now (ComposeShownFrames), for a
// caller that has it already; one of another screen throws sBadDimension.
void CropAnimation(TGIFImage& Image, const host::TRect& Area);
void CropAnimation(TGIFImage& Image, const host::TRect& Area, const TGIFShownFrames& Shown);

}  // namespace gif
