// The frames of an animation as the editing functions see them: the frames
// that have an image, what one pass over them shows, and the exception an
// edit throws when its result would not show what it should.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/edit/rgba_pixels.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/graphic_control_extension.h"

namespace gif {

// The frame's graphic control extension, made when it has none.
TGIFGraphicControlExtension& GraphicControlOf(TGIFFrame& Frame);

// The frames of Image that have an image, in order: the frames the editing
// functions count ("shown frames") when they take frame numbers.
std::vector<TGIFFrame*> FramesWithImages(TGIFImage& Image);

// What one pass over a document shows: for each frame with an image, in
// order, its index in the frame list and the logical screen as it shows
// then (transparent where nothing covers it), as the frame composer makes
// it.
struct TGIFShownFrames {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<int32_t> frames;
  std::vector<TRGBAPixels> pictures;
};

// Composes one pass over Image. A pass beyond GIFMaximumPassPixels throws
// GIFException sPassTooLarge before anything is composed; a frame without
// any colors throws sNoColorTable.
TGIFShownFrames ComposeShownFrames(TGIFImage& Image);

// An edit refused because its result would not show what it should; the
// document is left changed and is best discarded. The message says which
// edit it was (sFrameNotKept, sCropNotKept, sResizeNotKept,
// sDisposalChangesFrame).
class TGIFEditException : public GIFException {
 public:
  TGIFEditException(TResourceString Message, int32_t Frame, int32_t Cause)
      : GIFException(Message), FFrame(Frame), FCause(Cause) {}

  // The first frame of the result, by its index in the frame list, that
  // would not show its picture.
  int32_t GetFrame() const { return FFrame; }
  // The frame whose change is to blame: for a disposal the frame shown
  // before GetFrame, otherwise GetFrame itself.
  int32_t GetCause() const { return FCause; }

 private:
  int32_t FFrame;
  int32_t FCause;
};

}  // namespace gif
