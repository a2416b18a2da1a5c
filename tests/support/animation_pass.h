// What one pass of an animation shows, for checking that a change to a
// document (the optimizer's) keeps the animation the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gif/format/document.h"

namespace gif_test {

// One distinct picture: its pixels as a checksum, and how long it shows,
// summed over the consecutive frames that show it, in hundredths of a
// second as the file stores the delays (a frame with delay 0, or without a
// graphic control extension, counts 0).
struct TShownPicture {
  uint64_t Checksum;
  int64_t Delay;
};

struct TAnimationPass {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Loops = 1;  // from the first loop extension; 0 is endless
  std::vector<TShownPicture> Pictures;
};

// The color of the known canvas at (X, Y), as 0x00BBGGRR: a pattern that
// no flat fill matches, so that a picture showing the canvas where it
// showed a color (or the other way round) never passes for the same.
uint32_t KnownCanvasColor(int32_t X, int32_t Y);

// The largest logical screen, in pixels, that ComposePass composes.
inline constexpr int64_t MaximumPassPixels = int64_t{1} << 24;

// One pass over the frames, composed by the renderer's rules with
// Transparent on over the known canvas, the logical screen's size and the
// default module settings. None when the screen is larger than
// MaximumPassPixels or a frame cannot be rendered (a frame without any
// colors has no palette).
std::optional<TAnimationPass> ComposePass(const gif::TGIFImage& Image);

// None when A and B are the same animation: the same distinct pictures in
// the same order, and, when there is more than one, the same display times
// and loop count (a single picture looks the same whatever its timing).
// Otherwise what differs first.
std::optional<std::string> PassDifference(const TAnimationPass& A, const TAnimationPass& B);

}  // namespace gif_test
