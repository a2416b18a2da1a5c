// How an animation plays: its loop count and the disposals of its frames.
#pragma once

#include <cstdint>
#include <optional>

#include "gif/edit/animation_frames.h"
#include "gif/format/document.h"
#include "gif/format/types.h"

namespace gif {

// One loop extension at most, first on the first frame, where players look
// for it: Loops repeats (0 without end), or, for none, no loop extension at
// all (the animation plays once).
void SetLoops(TGIFImage& Image, std::optional<uint16_t> Loops);

// Gives every frame with an image the disposal Disposal. Throws
// TGIFEditException sDisposalChangesFrame, GetCause the first frame whose
// new disposal changes what the frame after it (GetFrame) shows; composing
// throws as ComposeShownFrames does. Shown, when given, is what Image shows
// now (ComposeShownFrames), for a caller that has it already.
void SetDisposals(TGIFImage& Image, TDisposalMethod Disposal);
void SetDisposals(TGIFImage& Image, TDisposalMethod Disposal, const TGIFShownFrames& Shown);

}  // namespace gif
