// The frame's drawing onto a canvas: placed and scaled on the logical screen
// or tiled, opaque or through its transparency mask.
#include <algorithm>
#include <climits>

#include "gif/format/document.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/render/transparent_blt.h"
#include "platform/canvas.h"
#include "platform/gdi.h"

namespace gif {

using namespace host;

namespace {

// Calls Draw(x, y) for the top-left corner of every tile: from the frame's
// offset inside Rect, a logical screen width apart across and a height apart
// down, while the corner lies inside Rect. A step of 0 would never leave
// the first tile, so such a screen has no tiles.
template <typename TDrawTile>
void for_each_tile(const TRect& Rect, int32_t Left, int32_t Top, int32_t StepX, int32_t StepY, TDrawTile Draw) {
  if (StepX <= 0 || StepY <= 0) return;
  for (int64_t x = int64_t(Rect.Left) + Left; x < Rect.Right; x += StepX)
    for (int64_t y = int64_t(Rect.Top) + Top; y < Rect.Bottom; y += StepY) Draw(int32_t(x), int32_t(y));
}

int32_t far_edge(int32_t Start, int32_t Extent) {
  return int32_t(std::min<int64_t>(int64_t(Start) + Extent, INT32_MAX));
}

}  // namespace

TRect TGIFFrame::ScaleRect(const TRect& DestRect) const {
  const int32_t screen_width = FImage->GetWidth();
  const int32_t screen_height = FImage->GetHeight();
  const int32_t width = DestRect.Right - DestRect.Left;
  const int32_t height = DestRect.Bottom - DestRect.Top;
  return TRect{DestRect.Left + MulDiv(GetLeft(), width, screen_width),
               DestRect.Top + MulDiv(GetTop(), height, screen_height),
               DestRect.Left + MulDiv(GetLeft() + GetWidth(), width, screen_width),
               DestRect.Top + MulDiv(GetTop() + GetHeight(), height, screen_height)};
}

void TGIFFrame::Draw(TCanvas& ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile) {
  StretchDraw(ACanvas, DoTile ? Rect : ScaleRect(Rect), DoTransparent, DoTile);
}

void TGIFFrame::StretchDraw(TCanvas& ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile) {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  const int32_t step_x = FImage->GetWidth();
  const int32_t step_y = FImage->GetHeight();
  // Transparent only where a mask says which pixels are (HasMask renders
  // the frame first when the mask is owed).
  if (DoTransparent && GetTransparent() && HasMask()) {
    TBitmap* bitmap = GetBitmap();
    if (bitmap == nullptr) return;
    const HDC source = bitmap->GetCanvas()->GetHandle();
    const HDC dest = ACanvas.GetHandle();
    // One surface holds the mask for every tile.
    const TOwnedDC mask_dc(GDICheck(CreateCompatibleDC(NullHandle)));
    const TObjectSelection mask(mask_dc.Get(), FMask.Get());
    if (DoTile) {
      for_each_tile(Rect, GetLeft(), GetTop(), step_x, step_y, [&](int32_t x, int32_t y) {
        TransparentStretchBlt(dest, x, y, width, height, source, 0, 0, width, height, mask_dc.Get(), 0, 0);
      });
    } else {
      TransparentStretchBlt(dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), source, 0, 0, width, height,
                            mask_dc.Get(), 0, 0);
    }
    ACanvas.Changed();
    return;
  }
  // Opaque. An empty frame, or one whose rendering was aborted, has no
  // bitmap and draws nothing.
  TBitmap* bitmap = GetBitmap();
  if (bitmap == nullptr) return;
  if (DoTile) {
    for_each_tile(Rect, GetLeft(), GetTop(), step_x, step_y, [&](int32_t x, int32_t y) {
      ACanvas.StretchDraw(TRect{x, y, far_edge(x, width), far_edge(y, height)}, bitmap);
    });
  } else {
    ACanvas.StretchDraw(Rect, bitmap);
  }
}

}  // namespace gif
