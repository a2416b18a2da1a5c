/*
 * Cuts an animation to a rectangle of its screen by editing its frames in place, then composes the
 * result again to check it. The pictures it is checked against must come from the uncut document,
 * so the short form composes them before the long one starts. Arguments are checked ahead of the
 * first change, but a picture that differs is found only afterwards.
 */
#include "gif/edit/crop.h"

#include <algorithm>

#include "gif/edit/internal/frame_pixels.h"
#include "gif/format/error.h"
#include "gif/render/frame_composer.h"
#include "platform/gdi.h"

namespace gif {

void CropAnimation(TGIFImage& Image, const host::TRect& Area) { CropAnimation(Image, Area, ComposeShownFrames(Image)); }

void CropAnimation(TGIFImage& Image, const host::TRect& Area, const TGIFShownFrames& Shown) {
  if (Area.Left < 0 || Area.Top < 0 || Area.Width() < 1 || Area.Height() < 1 || Area.Right > Image.GetWidth() ||
      Area.Bottom > Image.GetHeight())
    Error(sCropOutsideScreen);
  if (Shown.width != Image.GetWidth() || Shown.height != Image.GetHeight()) Error(sBadDimension);
  const int32_t width = Area.Width();
  const int32_t height = Area.Height();
  for (TGIFFrame* frame : FramesWithImages(Image)) {
    host::TRect keep{};
    const host::TRect on_screen = TGIFFrameComposer::ScreenRect(*frame, Image.GetWidth(), Image.GetHeight());
    host::IntersectRect(keep, on_screen, Area);
    if (host::IsRectEmpty(keep)) {
      // Nothing of it is left: a transparent pixel keeps its timing, and
      // clears nothing when it goes.
      TGIFGraphicControlExtension& gce = GraphicControlOf(*frame);
      if (!frame->GetTransparent()) {
        gce.SetTransparentColorIndex(0);
        gce.SetTransparent(true);
      }
      frame->ShrinkToTransparentPixel();
      if (gce.GetDisposal() == dmBackground) gce.SetDisposal(dmNoDisposal);
    } else {
      // CropTo counts from the frame's own corner, the new bounds from that of Area: a frame
      // spanning 10 to 30 cut to 15 to 25 keeps its columns 5 to 15 and lands at 0.
      frame->CropTo(host::TRect{keep.Left - frame->GetLeft(), keep.Top - frame->GetTop(), keep.Right - frame->GetLeft(),
                                keep.Bottom - frame->GetTop()});
      frame->DoSetBounds(keep.Left - Area.Left, keep.Top - Area.Top, keep.Width(), keep.Height());
    }
    frame->Changed();
  }
  // Set only now, since the loop clips every frame against the old screen size.
  Image.SetWidth(width);
  Image.SetHeight(height);

  TRGBAPixels cropped(size_t(width) * size_t(height));
  // One buffer serves every call, so a returned picture lasts until the next.
  const auto expected = [&](size_t Index) -> const TRGBAPixels& {
    const TRGBAPixels& picture = Shown.pictures[Index];
    for (int32_t y = 0; y < height; ++y)
      std::copy_n(picture.begin() + ptrdiff_t(Area.Top + y) * Shown.width + Area.Left, width,
                  cropped.begin() + ptrdiff_t(y) * width);
    return cropped;
  };
  const int32_t different = first_difference(Image, expected, Shown.pictures.size());
  if (different >= 0) throw TGIFEditException(sCropNotKept, different, different);
}

}  // namespace gif
