// The pass ComposeAnimationPass gives, made from the frame composer's
// pictures by a caller that composes the document anyway.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/optimize/animation_pass.h"
#include "gif/render/frame_composer.h"

namespace gif {

class TComposedPass {
 public:
  // For Image, whose pictures come in the composer's Order, each filling
  // the logical screen row after row without padding.
  TComposedPass(TGIFImage& Image, TGIFPixelOrder Order);

  // False when ComposeAnimationPass composes Image with the renderer: the
  // pictures added then make no pass.
  bool GetUsable() const { return FUsable; }

  // The next picture the composer gave, shown for Delay. Changed holds
  // every pixel where it differs from the picture added before (the
  // composer's GetChangedRect); the first picture is taken whole.
  void Add(const uint32_t* Picture, const host::TRect& Changed, int64_t Delay);

  const TGIFAnimationPass& GetPass() const { return FPass; }

 private:
  TGIFAnimationPass FPass;
  TGIFPixelOrder FOrder;
  bool FUsable;
  // What shows where the picture is transparent, as 0x00RRGGBB: the known
  // canvas under a transparent document, else FBackground everywhere (and
  // FUnder empty).
  std::vector<uint32_t> FUnder;
  uint32_t FBackground = 0;
  // The checksums of the last picture's tiles, row after row, and of its
  // rows; none before the first picture.
  std::vector<uint64_t> FTiles;
  std::vector<uint64_t> FRows;
  std::vector<uint32_t> FLast;  // the last picture as added
};

// ComposeAnimationPass, the frame composer's pictures composed into
// Screen, which it sizes as it needs: for a caller that holds a buffer of
// the screen's size already.
TGIFAnimationPass compose_animation_pass(TGIFImage& Image, std::vector<uint32_t>& Screen);

}  // namespace gif
