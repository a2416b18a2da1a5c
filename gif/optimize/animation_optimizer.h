// The animation optimizer: rebuilds every frame of a document from what the
// animation shows, so that the document saves smaller and shows the same
// pictures for the same times. Beside TGIFImage::Optimize, whose phases only
// trim transparent borders and reuse free color indices, it works on any
// document, full color tables included:
//   (a) it composes the document, frame by frame, as the reference;
//   (b) each frame shrinks to the rectangle where its picture differs from
//       what shows beneath it, the previous frame kept or cleared;
//   (c) a pixel that shows what lies beneath may be transparent: each frame
//       gets a table of the colors it uses and a transparent entry;
//   (d) such pixels are written as transparent or as their own color, as
//       makes the shorter code stream (all one way, all the other, or chosen
//       pixel by pixel along the encoder's dictionary);
//   (e) the frames' tables join into one global table where that is smaller,
//       and every table shrinks to the colors used;
//   (f) the result is composed again and must show the same animation;
//   (g) a frame keeps its original pixels where they encode smaller and
//       still show the same, and the document stays as it is unless the
//       result saves smaller.
// Two settings go further and change what the animation shows. colors
// first gives it one palette of few entries (ReduceAnimationColors); the
// document so reduced is then the animation that the steps keep. lossy
// lets step (d) choose, along the dictionary, among every color of the
// frame's table within LossyBound(lossy) of what the animation shows at a
// pixel, and the transparent index where what the result shows beneath is
// as close: always measured against the animation itself, never against
// the result's frames before, so that the error does not add up. With
// either, every frame shown stays a frame (none joins the one before), and
// step (f) compares frame by frame: the same delays and loop count, and
// with lossy every composed pixel within the bound (CompareAnimations).
#pragma once

#include <cstdint>
#include <functional>

#include "gif/format/types.h"
#include "gif/optimize/animation_pass.h"

namespace gif {

class TGIFImage;

struct TGIFAnimationOptimizeSettings {
  // Comments and unknown application blocks (XMP data, ICC profiles) stay.
  bool keep_metadata = false;
  // The size of the input as the caller holds it (its file's size), which
  // the result must undercut; 0 counts the bytes of the document as the
  // library saves it, one more encoding of every frame.
  int64_t input_bytes = 0;
  // The input's pass (ComposeAnimationPass of the document as it is), when
  // the caller has composed it already; otherwise composed here. Not owned.
  // The lossless check alone uses it (not with lossy, nor after the colors
  // step).
  const TGIFAnimationPass* reference = nullptr;
  // Called after each frame shown is planned, with the frames planned and
  // the frames shown; may be empty.
  std::function<void(int32_t Done, int32_t Total)> progress;
  // Lossy compression, 0 (lossless) to GIFMaxLossy (levels beyond are
  // clamped): a pixel may take any color within LossyBound(lossy) of the
  // input's composed pixel there.
  int32_t lossy = 0;
  // 0 keeps the colors; 2 to 256 gives the animation one palette of at most
  // that many entries first (ReduceAnimationColors), pixels remapped with
  // dither. An animation whose tables use no more colors is left to the
  // other steps as it is.
  int32_t colors = 0;
  // How the colors step redraws the frames.
  TDitherMode dither = dmNearest;
};

struct TGIFAnimationOptimizeResult {
  // The document was rewritten; otherwise it is as it came.
  bool changed = false;
  // The input's bytes (input_bytes, or the document as the library saves
  // it; 0 for a document that cannot be saved) and the result's as the
  // library saves it (the input's when unchanged).
  int64_t bytes_before = 0;
  int64_t bytes_after = 0;
  // The colors step gave the animation a palette of settings.colors
  // entries; the document is then rewritten whatever its size.
  bool colors_reduced = false;
};

// Rewrites Image in place when the rebuilt document shows the same animation
// (as ComposeAnimationPass composes it; with lossy, within its bound) and
// saves smaller than the input's bytes; otherwise leaves it as it is, the
// colors step aside. Stays linear in the frames and in their pixels. Throws
// as ComposeAnimationPass does (GIFException sPassTooLarge for a pass beyond
// GIFMaximumPassPixels, before anything changes), and as
// ReduceAnimationColors does for colors outside 0 and 2 to 256.
TGIFAnimationOptimizeResult OptimizeAnimation(TGIFImage& Image, const TGIFAnimationOptimizeSettings& Settings);

}  // namespace gif
