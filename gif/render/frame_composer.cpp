/*
 * Builds an animation's screen frame by frame in the caller's 32-bit pixels. Each call of
 * ComposeNextFrame first undoes the frame before it as its disposal asks, then writes the next
 * frame that has an image through a table that turns color indices into pixels. Because the undo
 * waits for the following call, the caller must hand in the same pixels, unaltered, throughout a
 * pass. The tables are built on first use and kept until the document reports a change, which also
 * restarts the pass. After the last frame one call returns false, and the call after it begins a
 * new pass.
 */
#include "gif/render/frame_composer.h"

#include <algorithm>
#include <cstring>

#include "gif/format/color_map.h"
#include "gif/format/error.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/internal/disposal.h"
#include "gif/format/settings.h"

namespace gif {

using namespace host;

namespace {

// The bounding box of both. An empty rectangle is left out entirely, so its position does not
// stretch the result.
TRect rect_union(const TRect& A, const TRect& B) {
  if (IsRectEmpty(A)) return B;
  if (IsRectEmpty(B)) return A;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

// Stride counts bytes, so the row is found on the byte pointer before the cast to whole pixels.
uint32_t* row_of(uint8_t* Pixels, ptrdiff_t Stride, int32_t Y) {
  return reinterpret_cast<uint32_t*>(Pixels + Stride * Y);
}

// A zero pixel has zero alpha too: cleared means transparent, not black.
void clear_rect(uint8_t* Pixels, ptrdiff_t Stride, const TRect& Area) {
  if (IsRectEmpty(Area)) return;
  for (int32_t y = Area.Top; y < Area.Bottom; ++y)
    std::memset(row_of(Pixels, Stride, y) + Area.Left, 0, size_t(Area.Width()) * 4);
}

// Clears the screen of Width x Height but for Area, which lies within it.
void clear_around(uint8_t* Pixels, ptrdiff_t Stride, int32_t Width, int32_t Height, const TRect& Area) {
  if (IsRectEmpty(Area)) {
    clear_rect(Pixels, Stride, TRect{0, 0, Width, Height});
    return;
  }
  // Four bands that do not overlap. With a 100 x 80 screen and an area from (10, 20) to (40, 50),
  // they are rows 0 to 19, columns 0 to 9 and 40 to 99 of rows 20 to 49, and rows 50 to 79.
  clear_rect(Pixels, Stride, TRect{0, 0, Width, Area.Top});
  clear_rect(Pixels, Stride, TRect{0, Area.Top, Area.Left, Area.Bottom});
  clear_rect(Pixels, Stride, TRect{Area.Right, Area.Top, Width, Area.Bottom});
  clear_rect(Pixels, Stride, TRect{0, Area.Bottom, Width, Height});
}

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// Copied rather than read through a cast pointer, since a row of indices may start at any address.
// The callers take the low byte as the first pixel, which is the little-endian order.
uint64_t load_8(const uint8_t* Source) {
  uint64_t word;
  std::memcpy(&word, Source, 8);
  return word;
}

// Out[k] = Lookup[k-th byte of Word] for eight pixels, stored one by one.
inline void put_8(uint64_t Word, uint32_t* __restrict Out, const uint32_t* __restrict Lookup) {
  for (int k = 0; k < 8; ++k, Word >>= 8) Out[k] = Lookup[Word & 0xFF];
}

// Out[i] = Lookup[Source[i]] for Count pixels, eight indices a load.
void put_row(const uint8_t* __restrict Source, uint32_t* __restrict Out, int32_t Count,
             const uint32_t* __restrict Lookup) {
  int32_t x = 0;
  for (; x + 8 <= Count; x += 8) put_8(load_8(Source + x), Out + x, Lookup);
  for (; x < Count; ++x) Out[x] = Lookup[Source[x]];
}

// Four pixels of the indices of Word, low byte first, but for those of the
// index Transparent (the zero bytes of Same).
inline void put_4_over(uint32_t Word, uint32_t Same, uint32_t* __restrict Out, const uint32_t* __restrict Lookup,
                       uint8_t Transparent) {
  constexpr uint32_t kEach = 0x01010101u;
  if (Same == 0) return;
  // Taking 1 from each byte and masking with the inverse leaves a top bit set only if some byte is
  // zero. For Same = 0x05000301 the difference is 0x03FF0200 and the test gives 0x00800000, so a
  // transparent pixel is present. A borrow can also mark the byte above a zero one, so this tells
  // whether there is one, not where; the loop below compares each pixel.
  if (((Same - kEach) & ~Same & (kEach << 7)) == 0) {
    for (int k = 0; k < 4; ++k, Word >>= 8) Out[k] = Lookup[Word & 0xFF];
    return;
  }
  for (int k = 0; k < 4; ++k, Word >>= 8)
    if (uint8_t(Word) != Transparent) Out[k] = Lookup[Word & 0xFF];
}

// As put_row, but pixels of the index Transparent are left as they are. Runs
// of eight indices that are all, or none, of it take one test.
void put_row_over(const uint8_t* __restrict Source, uint32_t* __restrict Out, int32_t Count,
                  const uint32_t* __restrict Lookup, uint8_t Transparent) {
  const uint64_t pattern = kEveryByte * Transparent;
  int32_t x = 0;
  for (; x + 8 <= Count; x += 8) {
    const uint64_t word = load_8(Source + x);
    const uint64_t same = word ^ pattern;  // zero bytes where the index is Transparent
    if (same == 0) continue;
    if (((same - kEveryByte) & ~same & (kEveryByte << 7)) == 0) {
      put_8(word, Out + x, Lookup);
    } else {
      put_4_over(uint32_t(word), uint32_t(same), Out + x, Lookup, Transparent);
      put_4_over(uint32_t(word >> 32), uint32_t(same >> 32), Out + x + 4, Lookup, Transparent);
    }
  }
  for (; x < Count; ++x)
    if (Source[x] != Transparent) Out[x] = Lookup[Source[x]];
}

}  // namespace

// The composer observes the document for as long as both live, which is how it learns that its
// tables, size and position are out of date.
TGIFFrameComposer::TGIFFrameComposer(TGIFImage& Image, TGIFPixelOrder Order)
    : FImage(&Image), FOrder(Order), FWidth(Image.GetWidth()), FHeight(Image.GetHeight()) {
  FImage->AddObserver(this);
}

TGIFFrameComposer::~TGIFFrameComposer() {
  if (FImage != nullptr) FImage->RemoveObserver(this);
}

// Tells whether composing gives what the renderer would: unscaled, undithered and with colors for
// each frame drawn. The last loop matters when neither the document nor the first frame has a
// color map: then one non-empty frame without its own is enough for false, as ColorsOf would throw
// for it.
bool TGIFFrameComposer::ComposesAsRenderer(TGIFImage& Image, int32_t Width, int32_t Height) {
  if (Width != Image.GetWidth() || Height != Image.GetHeight() || Image.GetDoDither()) return false;
  const TGIFImageList& frames = *Image.GetImages();
  if (Image.GetColorMap()->GetCount() > 0 || frames.GetCount() == 0 ||
      frames.GetFrame(0)->GetColorMap()->GetCount() > 0)
    return true;
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    if (!frames.GetFrame(i)->GetEmpty() && frames.GetFrame(i)->GetColorMap()->GetCount() == 0) return false;
  return true;
}

// A delay of 0 takes the default before the limits apply; other delays are only clamped. The
// limits are in the file's delay units, so the scaling comes last.
int32_t TGIFFrameComposer::GetShownMilliseconds() const {
  const int32_t delay = FDelay != 0 ? FDelay : GIFDefaultDelay;
  return std::clamp(delay, GIFMinimumDelay, GIFMaximumDelay) * GIFDelayExp;
}

// Clearing the flags is enough to have the tables rebuilt: LookupOf does not read a table whose
// flag is unset.
void TGIFFrameComposer::FramesChanged() {
  FGlobalBuilt = false;
  FLocalBuilt.clear();
  FWidth = FImage->GetWidth();
  FHeight = FImage->GetHeight();
  Restart();
}

// The null pointer keeps the destructor from calling a document that is gone, and makes
// ComposeNextFrame raise an error.
void TGIFFrameComposer::ImageDestroyed() {
  FImage = nullptr;
  FLocalBuilt.clear();
  Restart();
}

// Touches no pixels: FNewPass makes the next composed frame clear the screen, and a previous
// disposal of 0 leaves nothing to undo.
void TGIFFrameComposer::Restart() {
  FNext = 0;
  FNewPass = true;
  FPassOver = false;
  FFrameIndex = -1;
  FDelay = 0;
  FChangedRect = TRect{};
  FPrevRect = TRect{};
  FPrevDisposal = 0;
}

// Left and Top are clipped as well, so that a frame wholly beyond the screen becomes empty instead
// of inverted: on a screen 100 wide, a frame at 120 of width 30 gets Left = Right = 100.
TRect TGIFFrameComposer::ScreenRect(const TGIFFrame& Frame, int32_t Width, int32_t Height) {
  return TRect{std::min(Frame.GetLeft(), Width), std::min(Frame.GetTop(), Height),
               std::min(Frame.GetLeft() + Frame.GetWidth(), Width),
               std::min(Frame.GetTop() + Frame.GetHeight(), Height)};
}

// The frame's own colors come first, then the document's, then the first frame's. The last step
// needs a document with at least one frame.
const TGIFColorMap& TGIFFrameComposer::ColorsOf(const TGIFImage& Image, const TGIFFrame& Frame) {
  if (Frame.GetColorMap()->GetCount() > 0) return *Frame.GetColorMap();
  if (Image.GetColorMap()->GetCount() > 0) return *Image.GetColorMap();
  const TGIFColorMap& first = *Image.GetImages()->GetFrame(0)->GetColorMap();
  if (first.GetCount() == 0) Error(sNoColorTable);
  return first;
}

void TGIFFrameComposer::BuildLookup(TLookup& Lookup, const TGIFColorMap& Map) const {
  // Indices past the color map show black.
  const uint32_t opaque_black = 0xFF000000u;
  const TGIFColor* colors = Map.Data();
  const auto count = size_t(std::clamp(Map.GetCount(), 0, 256));
  for (size_t i = 0; i < count; ++i) {
    const TGIFColor& c = colors[i];
    // The channel that goes in the low byte. Red 0x12, green 0x34, blue 0x56 becomes 0xFF563412
    // for poRGBA and 0xFF123456 otherwise.
    const uint32_t near = FOrder == poRGBA ? c.Red : c.Blue;
    const uint32_t far = FOrder == poRGBA ? c.Blue : c.Red;
    Lookup[i] = near | (uint32_t(c.Green) << 8) | (far << 16) | opaque_black;
  }
  std::fill(Lookup.begin() + ptrdiff_t(count), Lookup.end(), opaque_black);
}

// Which map ColorsOf chose is told by its address, so frames that share a map share one table. The
// result is not const because ComposeNextFrame changes one entry for a moment.
TGIFFrameComposer::TLookup& TGIFFrameComposer::LookupOf(int32_t Index, const TGIFFrame& Frame) {
  const TGIFColorMap* map = &ColorsOf(*FImage, Frame);
  if (map == FImage->GetColorMap()) {
    if (!FGlobalBuilt) {
      BuildLookup(FGlobalLookup, *map);
      FGlobalBuilt = true;
    }
    return FGlobalLookup;
  }
  // The first frame's colors stand in for a frame without its own.
  if (map != Frame.GetColorMap()) Index = 0;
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
  // The run starts at Index and ends at the first non-empty frame with another disposal. Areas of
  // 10 x 10 at (0, 0) and (20, 0) give one save of 30 x 10.
  TRect area{};
  for (int32_t i = Index; i < frames.GetCount(); ++i) {
    const TGIFFrame* frame = frames.GetFrame(i);
    if (frame->GetEmpty()) continue;
    if (disposal_effect(frame) != dePrevious) break;
    area = rect_union(area, ScreenRect(*frame, FWidth, FHeight));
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
  // The position moves on before the colors are sought, so a frame whose lookup throws is passed
  // over by the next call. The lookup also precedes all writing, so such an error leaves the
  // pixels as they were.
  const int32_t index = FNext++;
  const TGIFFrame& frame = *frames.GetFrame(index);
  TLookup& lookup = LookupOf(index, frame);
  const TRect area = ScreenRect(frame, FWidth, FHeight);
  const TGIFGraphicControlExtension* gce = frame.GetGraphicControlExtension();
  const bool transparent = frame.GetTransparent();
  // Whether the frame's area is all transparent before it is drawn, so that
  // its transparent pixels can be written as they are.
  bool area_clear = false;
  TRect changed{};
  const uint8_t disposal = disposal_effect(&frame);
  if (FNewPass) {
    // What the frame covers is written below: only the rest is cleared,
    // unless the frame saves what it covers first.
    if (disposal == dePrevious)
      clear_rect(Pixels, Stride, TRect{0, 0, FWidth, FHeight});
    else
      clear_around(Pixels, Stride, FWidth, FHeight, area);
    // The whole screen counts as changed, since pixels left from an earlier pass are cleared
    // outside the frame too.
    changed = TRect{0, 0, FWidth, FHeight};
    FNewPass = false;
    area_clear = true;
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
  // This must stand between the undo above and the drawing below. Within a run the first save
  // still holds, because undoing each frame brings back the same screen.
  if (disposal == dePrevious && FPrevDisposal != dePrevious) SavePrevious(index, Pixels, Stride);

  if (!IsRectEmpty(area)) {
    // The source advances by the full frame width even where the screen cuts the frame: of a row
    // of 50 indices with 30 visible, the other 20 are stepped over.
    const int32_t frame_width = frame.GetWidth();
    const uint8_t* source = frame.GetData();
    const int32_t columns = area.Width();
    if (transparent && !area_clear) {
      const uint8_t transparent_index = gce->GetTransparentColorIndex();
      for (int32_t y = area.Top; y < area.Bottom; ++y, source += frame_width)
        put_row_over(source, row_of(Pixels, Stride, y) + area.Left, columns, lookup.data(), transparent_index);
    } else {
      // Over a clear area a transparent pixel is written clear.
      const uint8_t transparent_index = transparent ? gce->GetTransparentColorIndex() : 0;
      // The table is cached and may serve other frames, in which this index is an ordinary color,
      // so the entry is put back after the rows. For an opaque frame entry 0 is merely written
      // back unchanged.
      const uint32_t kept = lookup[transparent_index];
      if (transparent) lookup[transparent_index] = 0;
      for (int32_t y = area.Top; y < area.Bottom; ++y, source += frame_width)
        put_row(source, row_of(Pixels, Stride, y) + area.Left, columns, lookup.data());
      lookup[transparent_index] = kept;
    }
  }
  // Covers the undone area as well as the drawn one, so a caller that repaints only this rectangle
  // also removes the previous frame.
  FChangedRect = rect_union(changed, area);
  FFrameIndex = index;
  FDelay = gce != nullptr ? gce->GetDelay() : 0;
  // Kept for the next call, which undoes this frame; the clipped area is enough, as nothing was
  // written outside it.
  FPrevRect = area;
  FPrevDisposal = disposal;
  return true;
}

}  // namespace gif
