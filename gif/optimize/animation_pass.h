// What one pass of an animation shows, as the renderer composes it: for
// checking that a document still shows the same animation after a change
// such as optimizing it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/types.h"

namespace gif {

class TGIFImage;

// One distinct picture: a checksum of its pixels, and how long it shows,
// summed over the consecutive frames that show it, in hundredths of a
// second as the file stores the delays (a frame with delay 0, or without a
// graphic control extension, counts 0).
struct TGIFShownPicture {
  uint64_t Checksum;
  int64_t Delay;
};

struct TGIFAnimationPass {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Loops = 1;  // as the renderer reads them; 0 is endless
  std::vector<TGIFShownPicture> Pictures;
};

// The color of the known canvas at (X, Y): a pattern that no flat fill
// matches, so that a picture showing the canvas where the other showed a
// color (or the other way round) never passes for the same.
TGraphicsColor KnownCanvasColor(int32_t X, int32_t Y);

// The pixels one full pass over Image composes at Width x Height: that
// area times the frames that show (those with pixels); the largest int64_t
// when the product does not fit.
int64_t AnimationPassPixels(const TGIFImage& Image, int32_t Width, int32_t Height);

// Throws GIFException sPassTooLarge when AnimationPassPixels is beyond
// GIFMaximumPassPixels.
void CheckAnimationPassPixels(const TGIFImage& Image, int32_t Width, int32_t Height);

// One pass over Image as its renderer shows it with Transparent on and
// Animate on, over the known canvas at the logical screen's size, with the
// document's background color and the module settings as they are: composed
// by the frame composer, or by a renderer for a dithered document or one
// without a frame to show. A pass
// beyond GIFMaximumPassPixels throws GIFException sPassTooLarge before
// anything is composed. Otherwise throws as rendering does: GIFException
// "No global or local color table defined" for a frame without any colors,
// a host exception when the buffers cannot be made.
TGIFAnimationPass ComposeAnimationPass(TGIFImage& Image);

// None when A and B are the same animation: the same distinct pictures in
// the same order and, when there is more than one, the same display times
// and loop count (one picture looks the same whatever its timing).
// Otherwise what differs first.
std::optional<std::string> AnimationPassDifference(const TGIFAnimationPass& A, const TGIFAnimationPass& B);

}  // namespace gif
