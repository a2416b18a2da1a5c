#include "gif/edit/resize.h"

#include <algorithm>
#include <vector>

#include "gif/edit/internal/frame_pixels.h"
#include "gif/edit/resample.h"
#include "gif/format/error.h"
#include "gif/format/settings.h"

namespace gif {

void ResizeAnimation(TGIFImage& Image, int32_t Width, int32_t Height) {
  ResizeAnimation(Image, Width, Height, ComposeShownFrames(Image));
}

void ResizeAnimation(TGIFImage& Image, int32_t Width, int32_t Height, const TGIFShownFrames& Shown) {
  if (Width < 1 || Height < 1) Error(sBadDimension);
  if (Shown.pictures.empty()) {
    Image.SetWidth(Width);
    Image.SetHeight(Height);
    return;
  }
  const int64_t area = int64_t(Width) * Height;
  if (area > GIFMaximumImagePixels || area * int64_t(Shown.pictures.size()) > GIFMaximumDocumentPixels)
    Error(sImageTooLarge);
  std::vector<TRGBAPixels> resized;
  for (const TRGBAPixels& picture : Shown.pictures)
    resized.push_back(ResamplePicture(picture, Shown.width, Shown.height, Width, Height));
  std::vector<const TRGBAPixels*> pictures;
  for (const TRGBAPixels& picture : resized) pictures.push_back(&picture);
  const std::vector<TGIFColor> colors = palette_for(pictures, Width);
  // Every frame gets the transparent entry, which the merging of the
  // pixels that repeat the frame before needs.
  fill_color_map(*Image.GetColorMap(), colors, true);
  Image.SetWidth(std::max(Width, Image.GetWidth()));
  Image.SetHeight(std::max(Height, Image.GetHeight()));

  TColorMatch match(colors);
  std::vector<TRGBAPixels> shows;
  const std::vector<TGIFFrame*> frames = FramesWithImages(Image);
  for (size_t i = 0; i < frames.size(); ++i) {
    TGIFFrame& frame = *frames[i];
    frame.GetColorMap()->Clear();
    frame.GetColorMap()->Changed();
    frame.SetInterlaced(false);
    shows.push_back(set_picture(frame, resized[i], Width, Height, colors, match, true));
    // The next picture shows transparent pixels only where the screen was
    // cleared beneath them.
    bool clear = false;
    if (i + 1 < frames.size())
      for (size_t p = 0; p < resized[i].size() && !clear; ++p) clear = resized[i + 1][p] == 0 && resized[i][p] != 0;
    if (clear || frame.GetGraphicControlExtension() != nullptr)
      GraphicControlOf(frame).SetDisposal(clear ? dmBackground : dmNoDisposal);
  }
  Image.SetWidth(Width);
  Image.SetHeight(Height);
  const int32_t different = first_difference(
      Image, [&](size_t Index) -> const TRGBAPixels& { return shows[Index]; }, shows.size());
  if (different >= 0) throw TGIFEditException(sResizeNotKept, different, different);
}

}  // namespace gif
