// What composing does with a frame's area once the next frame comes: the
// one reading of the disposal field that rendering and optimizing share.
#pragma once

#include <cstdint>

#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"

namespace gif {

// Keep the frame on screen, clear its rectangle to what showed before the
// first frame, or bring back the picture from before it.
enum TDisposalEffect : uint8_t { deKeep, deBackground, dePrevious };

// dmNone, dmNoDisposal and codes 4 to 7 of the field keep the frame.
constexpr TDisposalEffect disposal_effect(TDisposalMethod Disposal) {
  if (Disposal == dmBackground) return deBackground;
  if (Disposal == dmPrevious) return dePrevious;
  return deKeep;
}

// The effect after Frame; a frame without a graphic control extension, and
// no frame, keep.
inline TDisposalEffect disposal_effect(const TGIFFrame* Frame) {
  const TGIFGraphicControlExtension* gce = Frame != nullptr ? Frame->GetGraphicControlExtension() : nullptr;
  return gce != nullptr ? disposal_effect(gce->GetDisposal()) : deKeep;
}

}  // namespace gif
