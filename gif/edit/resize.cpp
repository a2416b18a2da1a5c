#include "gif/edit/resize.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "gif/edit/internal/frame_pixels.h"
#include "gif/edit/resample.h"
#include "gif/format/error.h"
#include "gif/format/settings.h"

namespace gif {

namespace {

// Whether Pictures hold more opaque colors than fit beside the transparent
// entry of one table.
bool too_many_colors(const std::vector<TRGBAPixels>& Pictures) {
  std::unordered_set<uint32_t> seen;
  for (const TRGBAPixels& picture : Pictures)
    for (const uint32_t pixel : picture)
      if (pixel != 0 && seen.insert(pixel).second && seen.size() > 255) return true;
  return false;
}

// For a reduction whose pictures have more colors than a table holds, when
// every frame draws with the global table: the colors of that table the
// resized pictures come nearest to, at most the 255 used most. Keeping the
// colors of the original keeps flat areas flat and the pixels that stay
// from frame to frame equal, where a palette refined from the blends
// scatters them over near colors; this is smaller to store at about the
// same distance from the resampled pictures. Empty otherwise.
std::vector<TGIFColor> global_colors_for(TGIFImage& Image, const std::vector<TRGBAPixels>& Pictures, bool Reduction) {
  const TGIFColorMap& global = *Image.GetColorMap();
  if (!Reduction || global.GetCount() == 0 || !too_many_colors(Pictures)) return {};
  for (const TGIFFrame* frame : FramesWithImages(Image))
    if (frame->GetColorMap()->GetCount() != 0) return {};
  std::vector<TGIFColor> colors;
  for (int32_t i = 0; i < global.GetCount(); ++i) {
    const TGIFColor& c = global.Entry(i);
    if (std::none_of(colors.begin(), colors.end(), [&](const TGIFColor& Known) {
          return Known.Red == c.Red && Known.Green == c.Green && Known.Blue == c.Blue;
        }))
      colors.push_back(c);
  }
  const size_t room = 255;
  if (colors.size() <= room) return colors;
  std::vector<size_t> uses(colors.size());
  TColorMatch match(colors);
  for (const TRGBAPixels& picture : Pictures)
    for (const uint32_t pixel : picture)
      if (pixel != 0) ++uses[match.IndexOf(pixel)];
  std::vector<size_t> order(colors.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t A, size_t B) { return uses[A] > uses[B]; });
  order.resize(room);
  std::sort(order.begin(), order.end());
  std::vector<TGIFColor> kept;
  for (const size_t i : order) kept.push_back(colors[i]);
  return kept;
}

// How far, in every channel, a pixel's resampled color may move from the
// color it was last drawn for and still show what it showed before.
constexpr int32_t kSteadyDistance = 4;

bool within_steady_distance(uint32_t A, uint32_t B) {
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const int32_t a = int32_t((A >> shift) & 0xFF);
    const int32_t b = int32_t((B >> shift) & 0xFF);
    if (a - b > kSteadyDistance || b - a > kSteadyDistance) return false;
  }
  return true;
}

// Resampling spreads a change of the source over the neighbouring pixels
// in faint blends, and source frames drawn with tables of their own differ
// slightly where nothing moved; both would make pixels flicker between
// near table entries from frame to frame. Where a pixel of Picture is
// within the steady distance of the color DrawnFor holds for it, it takes
// the color Shown (the picture before) showed there; elsewhere DrawnFor
// takes Picture's color. The drift stays bounded: the distance counts from
// the color the shown pixel was chosen for, not from the frame before.
void hold_steady_pixels(TRGBAPixels& Picture, const TRGBAPixels& Shown, TRGBAPixels& DrawnFor) {
  for (size_t p = 0; p < Picture.size(); ++p) {
    if (Picture[p] != 0 && Shown[p] != 0 && DrawnFor[p] != 0 && within_steady_distance(Picture[p], DrawnFor[p]))
      Picture[p] = Shown[p];
    else
      DrawnFor[p] = Picture[p];
  }
}

}  // namespace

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
  std::vector<TGIFColor> colors = global_colors_for(Image, resized, Width <= Shown.width && Height <= Shown.height);
  if (colors.empty()) colors = palette_for(pictures, Width);
  // Every frame gets the transparent entry, which the merging of the
  // pixels that repeat the frame before needs.
  fill_color_map(*Image.GetColorMap(), colors, true);
  Image.SetWidth(std::max(Width, Image.GetWidth()));
  Image.SetHeight(std::max(Height, Image.GetHeight()));

  TColorMatch match(colors);
  std::vector<TRGBAPixels> shows;
  TRGBAPixels drawn_for = resized.front();
  const std::vector<TGIFFrame*> frames = FramesWithImages(Image);
  for (size_t i = 0; i < frames.size(); ++i) {
    TGIFFrame& frame = *frames[i];
    if (i > 0) hold_steady_pixels(resized[i], shows[i - 1], drawn_for);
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
