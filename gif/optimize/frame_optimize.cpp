// The frame's part of the optimizer: cutting transparent borders (Crop) and
// making pixels that repeat the previous frame transparent (Merge).
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/internal/disposal.h"
#include "gif/format/settings.h"
#include "gif/optimize/internal/pixel_use.h"
#include "platform/sysutils.h"

namespace gif {

using namespace host;

namespace {

bool column_is(const uint8_t* Data, int32_t Width, int32_t Column, int32_t Top, int32_t Bottom, uint8_t Index) {
  for (int32_t y = Top; y <= Bottom; ++y)
    if (Data[size_t(y) * size_t(Width) + size_t(Column)] != Index) return false;
  return true;
}

bool row_is(const uint8_t* Data, int32_t Width, int32_t Row, int32_t Left, int32_t Right, uint8_t Index) {
  const uint8_t* row = Data + size_t(Row) * size_t(Width);
  return std::all_of(row + Left, row + Right + 1, [Index](uint8_t Pixel) { return Pixel == Index; });
}

// A non-transparent frame can only become transparent when a color table
// entry can be found for it.
bool can_make_transparent(const TGIFFrame& Frame) {
  const int32_t local = Frame.GetColorMap()->GetCount();
  if (local > 0) return local < 256;
  const int32_t global = Frame.GetImage()->GetColorMap()->GetCount();
  return global >= 1 && global < 256;
}

// A frame with a local table gets a new entry of it. A frame that draws
// with the global table borrows the transparent index of the first
// transparent frame that draws with that table too, unless its own pixels
// use that index as a color (then they would turn transparent with it); an
// index outside the table cannot be written as a pixel, so such a frame
// lends none. Without an index to borrow, a new entry of the global table is
// made, which the following frames borrow in turn. None when the frame's
// pixels hold the new entry's index already (only pixels outside their
// table can), which would turn them transparent too.
std::optional<uint8_t> transparent_index_for(TGIFFrame& Frame, TGIFGlobalTransparentIndex* Shared) {
  TGIFColorMap& local = *Frame.GetColorMap();
  if (local.GetCount() > 0) {
    if (uses_index(Frame, uint8_t(local.GetCount()))) return std::nullopt;
    return uint8_t(local.Add(GIFDefaultTransparentColor));
  }
  TGIFImage& image = *Frame.GetImage();
  TGIFColorMap& global = *image.GetColorMap();
  // The search runs once: until an index is settled on, nothing changes what
  // it finds, so Shared keeps its answer also for a frame that cannot take
  // it, as an index past the table's end when no frame lends one.
  int32_t index = -1;
  if (Shared != nullptr && Shared->known) {
    if (Shared->index < global.GetCount()) index = Shared->index;
  } else {
    const TGIFImageList& frames = *image.GetImages();
    for (int32_t i = 0; i < frames.GetCount() && index < 0; ++i) {
      const TGIFFrame& other = *frames.GetFrame(i);
      if (&other == &Frame || !other.GetTransparent() || other.GetColorMap()->GetCount() > 0) continue;
      const uint8_t candidate = other.GetGraphicControlExtension()->GetTransparentColorIndex();
      if (candidate < global.GetCount()) index = candidate;
    }
    if (Shared != nullptr) *Shared = TGIFGlobalTransparentIndex{true, uint8_t(index >= 0 ? index : global.GetCount())};
  }
  if (index < 0 || uses_index(Frame, uint8_t(index))) {
    if (uses_index(Frame, uint8_t(global.GetCount()))) return std::nullopt;
    index = global.Add(GIFDefaultTransparentColor);
  }
  if (Shared != nullptr) *Shared = TGIFGlobalTransparentIndex{true, uint8_t(index)};
  return uint8_t(index);
}

// The colors a frame's pixels show, as 0x00BBGGRR: an index the table has
// no entry for shows black, as the frame's bitmap does.
void shown_colors(const TGIFColorMap& Map, uint32_t (&Colors)[256]) {
  std::fill(std::begin(Colors), std::end(Colors), 0u);
  for (int32_t i = 0; i < Map.GetCount(); ++i) Colors[i] = TGIFColorMap::RGB2Color(Map.Entry(i));
}

}  // namespace

TRect TGIFFrame::GetCropRect() const {
  if (GetEmpty() || !GetTransparent()) return EmptyRect;
  const uint8_t index = FGCE->GetTransparentColorIndex();
  const uint8_t* data = FData.get();
  const int32_t width = GetWidth();
  int32_t left = 0, right = width - 1, top = 0, bottom = GetHeight() - 1;
  while (left <= right && column_is(data, width, left, top, bottom, index)) ++left;
  while (left <= right && column_is(data, width, right, top, bottom, index)) --right;
  if (left > right) return EmptyRect;
  while (top <= bottom && row_is(data, width, top, left, right, index)) ++top;
  while (top <= bottom && row_is(data, width, bottom, left, right, index)) --bottom;
  if (top > bottom) return EmptyRect;
  return TRect{left, top, right + 1, bottom + 1};
}

void TGIFFrame::ShrinkToTransparentPixel() {
  const uint8_t index = FGCE->GetTransparentColorIndex();
  FreeImage();
  FreeBitmap();
  FreeMask();
  FImageDescriptor.Left = 0;
  FImageDescriptor.Top = 0;
  FImageDescriptor.Width = 1;
  FImageDescriptor.Height = 1;
  FData = std::make_unique<uint8_t[]>(1);
  FData[0] = index;
  SetDataSize(1);
}

void TGIFFrame::CropTo(const TRect& Keep) {
  // The buffer is copied also when nothing is cut: the copy then equals it.
  const int32_t width = Keep.Width();
  const int32_t height = Keep.Height();
  auto data = std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(data.get() + size_t(y) * size_t(width),
                FData.get() + size_t(Keep.Top + y) * size_t(GetWidth()) + size_t(Keep.Left), size_t(width));
  FData = std::move(data);
  SetDataSize(width * height);
  FImageDescriptor.Left = uint16_t(GetLeft() + Keep.Left);
  FImageDescriptor.Top = uint16_t(GetTop() + Keep.Top);
  FImageDescriptor.Width = uint16_t(width);
  FImageDescriptor.Height = uint16_t(height);
  FreeBitmap();
  FreeMask();
}

void TGIFFrame::Crop() {
  if (GetEmpty() || !GetTransparent()) return;
  const TRect keep = GetCropRect();
  if (!IsRectEmpty(keep)) {
    CropTo(keep);
    return;
  }
  const int32_t frames = FImage->GetImages()->GetCount();
  if ((frames > 1 && FGCE->GetDelay() > 0) || frames == 1)
    ShrinkToTransparentPixel();
  else
    Clear();
}

void TGIFFrame::Merge(TGIFFrame* Previous, TGIFGlobalTransparentIndex* Shared) {
  // A previous frame that is disposed of leaves none of its pixels on screen.
  if (GetEmpty() || Previous == nullptr || Previous->GetEmpty() || disposal_effect(Previous) != deKeep) return;
  TRect overlap;
  if (!IntersectRect(overlap, GetBoundsRect(), Previous->GetBoundsRect())) return;
  const TGIFColorMap& source_map = *Previous->GetActiveColorMap();
  const TGIFColorMap& dest_map = *GetActiveColorMap();
  // A frame without colors of its own or global ones draws with another
  // frame's palette, so its table says nothing about what it shows.
  if (source_map.GetCount() == 0 || dest_map.GetCount() == 0) return;

  const bool was_transparent = GetTransparent();
  bool have_dest = was_transparent;
  uint8_t dest_index = was_transparent ? FGCE->GetTransparentColorIndex() : 0;
  // The color table optimization leaves the index of a transparent color
  // that no pixel uses behind the table's end; pixels cannot be written
  // with it, so such a frame takes a new index like an opaque one.
  if (have_dest && dest_index >= dest_map.GetCount()) {
    if (uses_index(*this, dest_index)) return;
    have_dest = false;
  }
  if (!have_dest && !can_make_transparent(*this)) return;
  const bool source_transparent = Previous->GetTransparent();
  const uint8_t source_index = source_transparent ? Previous->FGCE->GetTransparentColorIndex() : 0;

  // The colors as both frames show them before any entry is added here.
  uint32_t source_colors[256];
  uint32_t dest_colors[256];
  shown_colors(source_map, source_colors);
  shown_colors(dest_map, dest_colors);

  bool obtained = false;
  for (int32_t y = overlap.Top; y < overlap.Bottom; ++y) {
    uint8_t* d = FData.get() + size_t(y - GetTop()) * size_t(GetWidth()) + size_t(overlap.Left - GetLeft());
    const uint8_t* s = Previous->FData.get() + size_t(y - Previous->GetTop()) * size_t(Previous->GetWidth()) +
                       size_t(overlap.Left - Previous->GetLeft());
    for (int32_t x = 0; x < overlap.Width(); ++x) {
      if (have_dest && d[x] == dest_index) continue;
      if (source_transparent && s[x] == source_index) continue;
      if (dest_colors[d[x]] != source_colors[s[x]]) continue;
      if (!have_dest) {
        // Nothing is replaced yet when no index can be had.
        const std::optional<uint8_t> index = transparent_index_for(*this, Shared);
        if (!index) {
          FreeBitmap();
          FreeMask();
          return;
        }
        dest_index = *index;
        have_dest = true;
        obtained = true;
      }
      d[x] = dest_index;
    }
  }
  if (obtained) {
    TGIFGraphicControlExtension* gce = FGCE != nullptr ? FGCE : &NewItem<TGIFGraphicControlExtension>(this);
    // The index first: setting the flag checks the index already there.
    gce->SetTransparentColorIndex(dest_index);
    gce->SetTransparent(true);
  }
  FreeBitmap();
  FreeMask();
}

}  // namespace gif
