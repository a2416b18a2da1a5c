#include "gif/render/frame_composer.h"

#include <algorithm>
#include <cstring>

#include "gif/format/color_map.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/internal/disposal.h"

namespace gif {

using namespace host;

namespace {

TRect rect_union(const TRect& A, const TRect& B) {
  if (IsRectEmpty(A)) return B;
  if (IsRectEmpty(B)) return A;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

uint32_t* row_of(uint8_t* Pixels, ptrdiff_t Stride, int32_t Y) {
  return reinterpret_cast<uint32_t*>(Pixels + Stride * Y);
}

void clear_rect(uint8_t* Pixels, ptrdiff_t Stride, const TRect& Area) {
  if (IsRectEmpty(Area)) return;
  for (int32_t y = Area.Top; y < Area.Bottom; ++y)
    std::memset(row_of(Pixels, Stride, y) + Area.Left, 0, size_t(Area.Width()) * 4);
}

}  // namespace

TGIFFrameComposer::TGIFFrameComposer(TGIFImage& Image, TGIFPixelOrder Order)
    : FImage(&Image), FOrder(Order), FWidth(Image.GetWidth()), FHeight(Image.GetHeight()) {
  FImage->AddObserver(this);
}

TGIFFrameComposer::~TGIFFrameComposer() {
  if (FImage != nullptr) FImage->RemoveObserver(this);
}

void TGIFFrameComposer::FramesChanged() {
  FGlobalBuilt = false;
  FLocalBuilt.clear();
  FWidth = FImage->GetWidth();
  FHeight = FImage->GetHeight();
  Restart();
}

void TGIFFrameComposer::ImageDestroyed() {
  FImage = nullptr;
  FLocalBuilt.clear();
  Restart();
}

void TGIFFrameComposer::Restart() {
  FNext = 0;
  FNewPass = true;
  FPassOver = false;
  FFrameIndex = -1;
  FDelay = 0;
  FChangedRect = TRect{};
}

TRect TGIFFrameComposer::ScreenRect(const TGIFFrame& Frame) const {
  return TRect{std::min(Frame.GetLeft(), FWidth), std::min(Frame.GetTop(), FHeight),
               std::min(Frame.GetLeft() + Frame.GetWidth(), FWidth),
               std::min(Frame.GetTop() + Frame.GetHeight(), FHeight)};
}

void TGIFFrameComposer::BuildLookup(TLookup& Lookup, const TGIFColorMap& Map) const {
  // Indices past the color map show black.
  const uint32_t opaque_black = 0xFF000000u;
  Lookup.fill(opaque_black);
  const TGIFColor* colors = Map.Data();
  const int32_t count = std::min(Map.GetCount(), 256);
  for (int32_t i = 0; i < count; ++i) {
    const TGIFColor& c = colors[i];
    const uint32_t near = FOrder == poRGBA ? c.Red : c.Blue;
    const uint32_t far = FOrder == poRGBA ? c.Blue : c.Red;
    Lookup[size_t(i)] = near | (uint32_t(c.Green) << 8) | (far << 16) | opaque_black;
  }
}

const TGIFFrameComposer::TLookup& TGIFFrameComposer::LookupOf(int32_t Index, const TGIFFrame& Frame) {
  // As the renderer resolves a frame's palette: its own colors, else the
  // document's, else the first frame's.
  const TGIFColorMap* map = Frame.GetColorMap();
  if (map->GetCount() == 0) {
    if (FImage->GetColorMap()->GetCount() > 0) {
      if (!FGlobalBuilt) {
        BuildLookup(FGlobalLookup, *FImage->GetColorMap());
        FGlobalBuilt = true;
      }
      return FGlobalLookup;
    }
    const TGIFFrame* first = FImage->GetImages()->GetFrame(0);
    if (first->GetColorMap()->GetCount() == 0) Error(sNoColorTable);
    map = first->GetColorMap();
    Index = 0;
  }
  const size_t slot = size_t(Index);
  if (FLocalBuilt.size() <= slot) {
    const size_t count = size_t(FImage->GetImages()->GetCount());
    FLocalBuilt.resize(count, false);
    FLocalLookups.resize(count);
  }
  if (!FLocalBuilt[slot]) {
    BuildLookup(FLocalLookups[slot], *map);
    FLocalBuilt[slot] = true;
  }
  return FLocalLookups[slot];
}

void TGIFFrameComposer::SavePrevious(int32_t Index, const uint8_t* Pixels, ptrdiff_t Stride) {
  // Every frame of the run is undone to this save, so it covers all of
  // their areas.
  const TGIFImageList& frames = *FImage->GetImages();
  TRect area{};
  for (int32_t i = Index; i < frames.GetCount(); ++i) {
    const TGIFFrame* frame = frames.GetFrame(i);
    if (frame->GetEmpty()) continue;
    if (disposal_effect(frame) != dePrevious) break;
    area = rect_union(area, ScreenRect(*frame));
  }
  FSavedRect = area;
  if (IsRectEmpty(area)) return;
  const size_t width = size_t(area.Width());
  FSaved.resize(width * size_t(area.Height()));
  for (int32_t y = area.Top; y < area.Bottom; ++y)
    std::memcpy(FSaved.data() + size_t(y - area.Top) * width,
                reinterpret_cast<const uint32_t*>(Pixels + Stride * y) + area.Left, width * 4);
}

bool TGIFFrameComposer::ComposeNextFrame(uint8_t* Pixels, ptrdiff_t Stride) {
  if (FImage == nullptr) Error(sRendererWithoutImage);
  if (FPassOver) Restart();
  const TGIFImageList& frames = *FImage->GetImages();
  const int32_t count = frames.GetCount();
  while (FNext < count && frames.GetFrame(FNext)->GetEmpty()) ++FNext;
  if (FNext >= count) {
    FPassOver = true;
    FFrameIndex = -1;
    FChangedRect = TRect{};
    return false;
  }
  const int32_t index = FNext++;
  const TGIFFrame& frame = *frames.GetFrame(index);
  const TLookup& lookup = LookupOf(index, frame);
  const TRect area = ScreenRect(frame);
  TRect changed{};
  if (FNewPass) {
    clear_rect(Pixels, Stride, TRect{0, 0, FWidth, FHeight});
    changed = TRect{0, 0, FWidth, FHeight};
    FNewPass = false;
  } else if (FPrevDisposal == deBackground) {
    clear_rect(Pixels, Stride, FPrevRect);
    changed = FPrevRect;
  } else if (FPrevDisposal == dePrevious && !IsRectEmpty(FPrevRect)) {
    // Within the saved area only the previous frame's pixels changed since.
    const size_t width = size_t(FSavedRect.Width());
    for (int32_t y = FPrevRect.Top; y < FPrevRect.Bottom; ++y)
      std::memcpy(row_of(Pixels, Stride, y) + FPrevRect.Left,
                  FSaved.data() + size_t(y - FSavedRect.Top) * width + size_t(FPrevRect.Left - FSavedRect.Left),
                  size_t(FPrevRect.Width()) * 4);
    changed = FPrevRect;
  }
  const uint8_t disposal = disposal_effect(&frame);
  if (disposal == dePrevious && FPrevDisposal != dePrevious) SavePrevious(index, Pixels, Stride);

  const TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
  const int32_t frame_width = frame.GetWidth();
  const uint8_t* source = frame.GetData();
  const int32_t columns = area.Width();
  if (!IsRectEmpty(area)) {
    if (frame.GetTransparent()) {
      const uint8_t transparent = gce->GetTransparentColorIndex();
      for (int32_t y = area.Top; y < area.Bottom; ++y, source += frame_width) {
        uint32_t* out = row_of(Pixels, Stride, y) + area.Left;
        for (int32_t x = 0; x < columns; ++x)
          if (source[x] != transparent) out[x] = lookup[source[x]];
      }
    } else {
      for (int32_t y = area.Top; y < area.Bottom; ++y, source += frame_width) {
        uint32_t* out = row_of(Pixels, Stride, y) + area.Left;
        for (int32_t x = 0; x < columns; ++x) out[x] = lookup[source[x]];
      }
    }
  }
  FChangedRect = rect_union(changed, area);
  FFrameIndex = index;
  FDelay = gce != nullptr ? gce->GetDelay() : 0;
  FPrevRect = area;
  FPrevDisposal = disposal;
  return true;
}

}  // namespace gif
