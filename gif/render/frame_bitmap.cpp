// The frame's rendering: its host bitmap (exact, or dithered to the web
// palette), its transparency mask and the resolution of its palette.
#include <cstring>
#include <new>
#include <utility>

#include "gif/color/color_lookup.h"
#include "gif/color/dib.h"
#include "gif/color/dither.h"
#include "gif/color/quantizer.h"
#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/messages.h"
#include "gif/format/internal/row_progress.h"
#include "gif/format/settings.h"
#include "platform/gdi.h"

namespace gif {

using namespace host;

namespace {

// The bits of a transparency mask as the host takes them: one bit per pixel,
// the leftmost pixel in the top bit, 1 for a pixel with the transparent
// index, rows padded to whole 16-bit words.
class TMaskBits {
 public:
  // Without memory for the bits the frame is rendered without a mask.
  TMaskBits(int32_t Width, int32_t Height, uint8_t TransparentIndex)
      : FRowWidth(((size_t(Width) + 15) >> 3) & ~size_t(1)),
        FBits(new (std::nothrow) uint8_t[FRowWidth * size_t(Height)]()),
        FWidth(Width),
        FHeight(Height),
        FIndex(TransparentIndex) {}

  bool Allocated() const { return FBits != nullptr; }
  // True once a row had a transparent pixel.
  bool Used() const { return FUsed; }

  void MarkRow(int32_t Row, const uint8_t* Pixels) {
    uint8_t* out = FBits.get() + size_t(Row) * FRowWidth;
    uint8_t any = 0;
    int32_t x = 0;
    for (; x + 8 <= FWidth; x += 8) {
      const uint8_t bits = TransparentBits(Pixels + x);
      *out++ = bits;
      any |= bits;
    }
    if (x < FWidth) {
      uint8_t bits = 0;
      for (int32_t k = 0; x + k < FWidth; ++k)
        if (Pixels[x + k] == FIndex) bits |= uint8_t(0x80 >> k);
      *out = bits;
      any |= bits;
    }
    FUsed = FUsed || any != 0;
  }

  // None when the host cannot make the mask.
  TOwnedBitmap CreateMask() const { return TOwnedBitmap(CreateBitmap(FWidth, FHeight, 1, 1, FBits.get())); }

 private:
  size_t FRowWidth;
  std::unique_ptr<uint8_t[]> FBits;  // owned, FRowWidth bytes per row
  int32_t FWidth;
  int32_t FHeight;
  uint8_t FIndex;
  bool FUsed = false;

  // The mask byte of 8 pixels, found for all 8 at once in a 64-bit word:
  // pixel k is byte k, the bytes equal to the index become 0, each 0 byte
  // sets its top bit (exactly: no carry crosses a byte), and one multiply
  // gathers the 8 top bits into the word's top byte with pixel 0 highest
  // (bit 8k moves to 63 - k; no two partial products meet, so none carries).
  uint8_t TransparentBits(const uint8_t* Pixels) const {
    uint64_t word = 0;
    for (int k = 0; k < 8; ++k) word |= uint64_t(Pixels[k]) << (8 * k);
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t diff = word ^ (uint64_t(FIndex) * 0x0101010101010101ull);
    const uint64_t zero = ~(((diff & kLow7) + kLow7) | diff | kLow7);
    return uint8_t(((zero >> 7) * 0x8040201008040201ull) >> 56);
  }
};

// A new, empty render target. Above the allocation threshold it becomes a
// one-bit bitmap before anything else, so that no large device bitmap is
// made on the way to its final format.
std::unique_ptr<TBitmap> new_render_target(int32_t Width, int32_t Height) {
  auto bitmap = std::make_unique<TBitmap>();
  if (int64_t(uint32_t(Width) * uint32_t(Height)) > int64_t(BitmapAllocationThreshold)) bitmap->SetPixelFormat(pf1bit);
  return bitmap;
}

// What an empty frame renders to: a bitmap of its size with a copy of its
// palette and no pixels of its own.
void shape_as_empty_frame(TBitmap& Bitmap, int32_t Width, int32_t Height, HPALETTE Palette) {
  Bitmap.SetWidth(Width);
  Bitmap.SetHeight(Height);
  Bitmap.SetPalette(CopyPalette(Palette));
}

}  // namespace

TBitmap* TGIFFrame::GetBitmap() {
  if (FBitmap) return FBitmap.get();
  if (GetEmpty()) return nullptr;
  uint8_t percent = 0;
  FImage->Progress(this, psStarting, 0, false, EmptyRect, sProgressRendering);
  // The ending report and the notice of a changed palette follow every
  // outcome of the rendering.
  const auto finish = [&] {
    FImage->Progress(this, psEnding, percent, FImage->GetPaletteModified(), EmptyRect, sProgressRendering);
    if (FImage->GetPaletteModified()) FImage->Changed(this);
  };
  try {
    FBitmap = FImage->GetDoDither() ? DoGetDitherBitmap() : DoGetBitmap();
    percent = 100;
  } catch (const EAbort&) {
    finish();
    return nullptr;
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return FBitmap.get();
}

void TGIFFrame::NewBitmap() { FBitmap = std::make_unique<TBitmap>(); }

void TGIFFrame::FreeBitmap() { FBitmap.reset(); }

void TGIFFrame::FreeMask() {
  FMask.Reset();
  FNeedMask = true;
}

bool TGIFFrame::HasMask() {
  if (FNeedMask && GetTransparent()) {
    FreeBitmap();
    GetBitmap();
  }
  return FMask.Get() != NullHandle;
}

std::unique_ptr<TBitmap> TGIFFrame::DoGetBitmap() {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  std::unique_ptr<TBitmap> bitmap = new_render_target(width, height);
  if (GetEmpty()) {
    shape_as_empty_frame(*bitmap, width, height, GetPalette());
    return bitmap;
  }
  TDIBWriter writer(*bitmap, pf8bit, width, height, GetPalette());
  // This rendering takes over the mask that is owed; should it fail before
  // the mask exists, the next rendering owes it again.
  const bool need_mask = std::exchange(FNeedMask, false);
  try {
    std::unique_ptr<TMaskBits> mask;
    if (need_mask && GetTransparent()) {
      mask = std::make_unique<TMaskBits>(width, height, FGCE->GetTransparentColorIndex());
      if (!mask->Allocated()) mask.reset();
    }
    const TRowProgress progress(*FImage, this, height, sProgressRendering);
    const uint8_t* source = FData.get();
    for (int32_t row = 0; row < height; ++row, source += width) {
      uint8_t* dest = writer.GetScanline(row);
      progress.Row(row);
      std::memcpy(dest, source, size_t(width));
      if (mask) mask->MarkRow(row, source);
    }
    if (mask && mask->Used()) FMask = mask->CreateMask();
    writer.UpdateBitmap();
  } catch (...) {
    if (FMask.Get() == NullHandle) FNeedMask = need_mask;
    throw;
  }
  return bitmap;
}

std::unique_ptr<TBitmap> TGIFFrame::DoGetDitherBitmap() {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  std::unique_ptr<TBitmap> bitmap = new_render_target(width, height);
  if (GetEmpty()) {
    shape_as_empty_frame(*bitmap, width, height, GetPalette());
    return bitmap;
  }
  const HPALETTE palette = GetPalette();
  TNetscapeColorLookup lookup(palette);
  TFloydSteinbergDitherer ditherer(width, &lookup);
  TDIBWriter writer(*bitmap, pf8bit, width, height, palette);
  // The colors of all 256 indices: those the color map has no entry for
  // (only in malformed files) are black.
  TGIFColor colors[256] = {};
  const TGIFColorMap* map = GetActiveColorMap();
  if (map->GetCount() > 0) std::memcpy(colors, map->Data(), size_t(map->GetCount()) * sizeof(TGIFColor));

  const bool need_mask = std::exchange(FNeedMask, false);
  try {
    std::unique_ptr<TMaskBits> mask;
    uint8_t transparent_index = 0;
    uint8_t fill_index = 0;
    if (need_mask && GetTransparent()) {
      transparent_index = FGCE->GetTransparentColorIndex();
      mask = std::make_unique<TMaskBits>(width, height, transparent_index);
      if (!mask->Allocated()) mask.reset();
      // Hidden under the mask; the web color nearest to the transparent one.
      const TGIFColor& t = colors[transparent_index];
      uint8_t r, g, b;
      fill_index = lookup.Lookup(t.Red, t.Green, t.Blue, r, g, b);
    }
    ditherer.Reset();
    const TRowProgress progress(*FImage, this, height, sProgressRendering);
    const uint8_t* source = FData.get();
    for (int32_t row = 0; row < height; ++row, source += width) {
      progress.Row(row);
      uint8_t* dest = writer.GetScanline(row);
      if (mask) {
        std::memset(dest, fill_index, size_t(width));
        mask->MarkRow(row, source);
      }
      // Serpentine: the ditherer says where each row starts and which way
      // it runs. Transparent pixels are skipped: they keep the fill index
      // and diffuse no error.
      for (int32_t x = ditherer.GetColumn(); x >= 0 && x < width; x = ditherer.GetColumn()) {
        const uint8_t index = source[x];
        if (mask && index == transparent_index) {
          ditherer.NextColumn();
          continue;
        }
        const TGIFColor& c = colors[index];
        uint8_t r, g, b;
        dest[x] = ditherer.DitherWith(lookup, c.Red, c.Green, c.Blue, r, g, b);
      }
      ditherer.NextLine();
    }
    if (mask && mask->Used()) FMask = mask->CreateMask();
    writer.UpdateBitmap();
  } catch (...) {
    if (FMask.Get() == NullHandle) FNeedMask = need_mask;
    throw;
  }
  return bitmap;
}

HPALETTE TGIFFrame::GetPalette() {
  if (FBitmap) {
    if (const HPALETTE palette = FBitmap->GetPalette(); palette != NullHandle) return palette;
  }
  if (FLocalPalette.Get() != NullHandle) return FLocalPalette.Get();
  if (FImage->GetDoDither()) {
    FLocalPalette.Reset(WebPalette());
    return FLocalPalette.Get();
  }
  if (FColorMap.GetCount() > 0) {
    FLocalPalette.Reset(FColorMap.ExportPalette());
    return FLocalPalette.Get();
  }
  return FImage->GetPalette();
}

void TGIFFrame::SetPalette(HPALETTE Value) {
  if (Value == FLocalPalette.Get()) return;
  const bool stale = FBitmap && FBitmap->GetPalette() != Value;
  FLocalPalette.Reset(Value);
  if (stale) {
    FreeBitmap();
    FImage->SetPaletteModified(true);
    FImage->Changed(this);
  }
}

void TGIFFrame::AssignTo(TPersistent* Dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    bitmap->Assign(GetBitmap());
    return;
  }
  TGIFItem::AssignTo(Dest);
}

}  // namespace gif
