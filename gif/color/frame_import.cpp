// The frame's import: from another frame, from host bitmaps (palette
// bitmaps taken over, others reduced to at most 256 colors), from any other
// host graphic drawn into a bitmap, and from pictures; a transparent color
// or a mask becomes a graphic control extension with a transparent index.
#include <algorithm>
#include <cstring>

#include "gif/color/color_reduction.h"
#include "gif/color/dib.h"
#include "gif/format/document.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/internal/row_progress.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "platform/canvas.h"
#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/picture.h"

namespace gif {

using namespace host;

namespace {

bool is_palette_format(TPixelFormat Format) { return Format == pf1bit || Format == pf4bit || Format == pf8bit; }

// The format of a bitmap, with a device bitmap of 1, 4 or 8 bits per pixel
// counted as that palette format.
TPixelFormat import_format(TBitmap& Bitmap) {
  const TPixelFormat format = Bitmap.GetPixelFormat();
  if (format != pfDevice) return format;
  DIBSECTION dib{};
  if (GetObject(ToObject(Bitmap.GetHandle()), sizeof(dib), &dib) == 0) return format;
  const uint32_t header_size = dib.dsBm.bmBits != nullptr ? dib.dsBmih.biSize : 0;
  if (header_size >= 40) return format;
  const int32_t bits = dib.dsBm.bmBitsPixel;
  return bits == 1 || bits == 4 || bits == 8 ? DIBFormatFor(bits) : format;
}

// Rows of 1 or 4 bits per pixel, most significant bits first; each row
// starts at a byte boundary.
template <int Bits>
void import_packed(TDIB& Source, TGIFFrame& Frame, const TRowProgress& Progress) {
  constexpr int per_byte = 8 / Bits;
  constexpr uint8_t value_mask = (1 << Bits) - 1;
  const int32_t width = Frame.GetWidth();
  uint8_t* dest = Frame.GetData();
  for (int32_t y = 0; y < Frame.GetHeight(); ++y, dest += width) {
    Progress.Row(y);
    const uint8_t* row = Source.GetScanline(y);
    for (int32_t x = 0; x < width; ++x) {
      const int shift = 8 - Bits * (x % per_byte + 1);
      dest[x] = uint8_t((row[x / per_byte] >> shift) & value_mask);
    }
  }
}

// Rows of one index per pixel. Indices the color table has no entry for
// become 0, with a warning.
void import_8bit(TDIB& Source, TGIFFrame& Frame, const TRowProgress& Progress) {
  const int32_t width = Frame.GetWidth();
  const int32_t height = Frame.GetHeight();
  uint8_t* dest = Frame.GetData();
  for (int32_t y = 0; y < height; ++y) {
    Progress.Row(y);
    std::memcpy(dest + size_t(y) * size_t(width), Source.GetScanline(y), size_t(width));
  }
  const int32_t count = Frame.GetColorMap()->GetCount();
  if (count >= 256) return;
  bool replaced = false;
  for (uint8_t *pixel = dest, *end = dest + size_t(width) * size_t(height); pixel != end; ++pixel) {
    if (*pixel >= count) {
      *pixel = 0;
      replaced = true;
    }
  }
  if (replaced) Frame.Warning(gsWarning, SInvalidBitmap);
}

// Rows of blue, green, red: every distinct color gets a color-map entry, in
// order of first appearance. A small cache of the latest colors spares the
// color-map search for runs and repeating patterns.
void import_24bit(TDIB& Source, TGIFFrame& Frame, const TRowProgress& Progress) {
  constexpr int cache_size = 8;
  struct TCacheEntry {
    TGraphicsColor color;
    int32_t index;  // -1 for an empty entry
  };
  TCacheEntry cache[cache_size];
  for (TCacheEntry& entry : cache) entry = {0, -1};
  int last = 0;
  TGIFColorMap* map = Frame.GetColorMap();
  const int32_t width = Frame.GetWidth();
  uint8_t* dest = Frame.GetData();
  for (int32_t y = 0; y < Frame.GetHeight(); ++y) {
    Progress.Row(y);
    const uint8_t* pixel = Source.GetScanline(y);
    for (int32_t x = 0; x < width; ++x, pixel += 3, ++dest) {
      const TGraphicsColor color = RGB(pixel[2], pixel[1], pixel[0]);
      // From the latest hit backwards, until an empty entry or full circle.
      int i = last;
      bool hit = false;
      do {
        if (cache[i].index < 0) break;
        if (cache[i].color == color) {
          hit = true;
          break;
        }
        i = (i + cache_size - 1) % cache_size;
      } while (i != last);
      if (hit) {
        *dest = uint8_t(cache[i].index);
        last = i;
        continue;
      }
      const int32_t index = map->AddUnique(color);
      *dest = uint8_t(index);
      last = (last + 1) % cache_size;
      cache[last] = {color, index};
    }
  }
}

TGIFGraphicControlExtension* make_transparent(TGIFFrame& Frame, uint8_t Index) {
  auto* gce = &NewItem<TGIFGraphicControlExtension>(&Frame);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(Index);
  return gce;
}

// Pixels where the mask is not 0 get a new transparent color of their own,
// when the color map has room for one after its unused entries are gone.
void add_mask(TGIFFrame& Frame, TBitmap& Mask) {
  TGIFColorMap* map = Frame.GetColorMap();
  map->Optimize();
  if (map->GetCount() == 0 || map->GetCount() >= 256) return;
  const int32_t index = map->Add(GIFDefaultTransparentColor);
  TDIBReader reader(Mask, pf8bit);
  const int32_t width = std::min(Frame.GetWidth(), Mask.GetWidth());
  const int32_t height = std::min(Frame.GetHeight(), Mask.GetHeight());
  bool any = false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* mask = reader.GetScanline(y);
    uint8_t* pixel = Frame.GetData() + size_t(y) * size_t(Frame.GetWidth());
    for (int32_t x = 0; x < width; ++x) {
      if (mask[x] != 0) {
        pixel[x] = uint8_t(index);
        any = true;
      }
    }
  }
  if (any)
    make_transparent(Frame, uint8_t(index));
  else
    map->Delete(index);
}

// The mask handle stays its owner's: it is only read, through a copy.
void add_mask_only(TGIFFrame& Frame, HBITMAP Mask) {
  if (Mask == NullHandle) return;
  TBitmap wrapper;
  wrapper.SetBitmapHandle(Mask);
  TBitmap copy;
  copy.Assign(&wrapper);
  wrapper.ReleaseHandle();
  add_mask(Frame, copy);
}

void add_icon_mask(TGIFFrame& Frame, TIcon& Icon) {
  ICONINFO info;
  if (GetIconInfo(Icon.GetHandle(), &info)) add_mask_only(Frame, info.hbmMask);
}

void import_via_draw(TBitmap& Bitmap, TGraphic& Graphic) {
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(Graphic.GetWidth(), Graphic.GetHeight());
  Bitmap.GetCanvas()->Draw(0, 0, &Graphic);
}

// Palette bitmaps are taken over with their colors; any other is reduced
// with the document's settings (or, with rmNone, taken over as true color).
// FrameBitmap is the frame's cached bitmap, which becomes the bitmap whose
// rows are read.
void import_bitmap(TGIFFrame& Frame, TBitmap& Source, std::unique_ptr<TBitmap>& FrameBitmap) {
  Frame.Clear();
  // A palette cached for the old content would be dropped by the first
  // change of the color map, and with it the bitmap being read.
  Frame.SetPalette(NullHandle);
  if (Source.GetEmpty()) return;
  Frame.SetWidth(Source.GetWidth());
  Frame.SetHeight(Source.GetHeight());

  TGIFImage* image = Frame.GetImage();
  TPixelFormat format = import_format(Source);
  if (is_palette_format(format)) {
    Frame.NewBitmap();
    FrameBitmap->Assign(&Source);
  } else {
    const HPALETTE custom = image->FColorReduction == rmPalette ? Source.GetPalette() : NullHandle;
    FrameBitmap = ReduceColors(Source, image->FColorReduction, image->FDitherMode, image->FReductionBits, custom);
    format = FrameBitmap->GetPixelFormat();
  }
  Frame.NewImage();

  image->Progress(&Frame, psStarting, 0, false, EmptyRect, sProgressConverting);
  uint8_t percent = 0;
  try {
    if (!is_palette_format(format)) format = pf24bit;
    const TRowProgress progress(*image, &Frame, Frame.GetHeight(), sProgressConverting);
    {
      TDIBReader reader(*FrameBitmap, format);
      TGIFColorMap* map = Frame.GetColorMap();
      switch (format) {
        case pf1bit:
          map->ImportPalette(FrameBitmap->GetPalette());
          import_packed<1>(reader, Frame, progress);
          break;
        case pf4bit:
          map->ImportPalette(FrameBitmap->GetPalette());
          import_packed<4>(reader, Frame, progress);
          break;
        case pf8bit:
          if (FrameBitmap->GetHandleType() == bmDIB)
            map->ImportDIBColors(FrameBitmap->GetCanvas()->GetHandle());
          else
            map->ImportPalette(FrameBitmap->GetPalette());
          import_8bit(reader, Frame, progress);
          break;
        default:
          import_24bit(reader, Frame, progress);
          break;
      }
    }
    if (Source.GetTransparent()) {
      if (is_palette_format(format)) {
        const int32_t index = Frame.GetColorMap()->IndexOf(Source.GetTransparentColor());
        if (index >= 0) make_transparent(Frame, uint8_t(index));
      } else {
        add_mask_only(Frame, Source.GetMaskHandle());
        if (Frame.GetTransparent())
          Frame.GetColorMap()->SetColor(Frame.GetGraphicControlExtension()->GetTransparentColorIndex(),
                                        Source.GetTransparentColor());
      }
    }
    percent = 100;
  } catch (...) {
    image->Progress(&Frame, psEnding, percent, image->GetPaletteModified(), EmptyRect, sProgressConverting);
    throw;
  }
  image->Progress(&Frame, psEnding, percent, image->GetPaletteModified(), EmptyRect, sProgressConverting);
}

}  // namespace

void TGIFFrame::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (auto* frame = dynamic_cast<TGIFFrame*>(Source)) {
    Clear();
    if (frame->GetEmpty()) return;
    FImageDescriptor = frame->FImageDescriptor;
    if (GetLeft() + GetWidth() > FImage->GetWidth() || GetTop() + GetHeight() > FImage->GetHeight())
      FImage->NoteFrameBeyondScreen();
    NewImage();
    if (FData && frame->FData)
      std::memcpy(FData.get(), frame->FData.get(), size_t(std::min(FDataSize, frame->FDataSize)));
    FColorMap.Assign(frame->GetActiveColorMap());
    FExtensions.Assign(&frame->FExtensions);
    if (frame->FBitmap) {
      NewBitmap();
      FBitmap->Assign(frame->FBitmap.get());
    }
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    // The frame's own bitmap would go with the clear: it is kept until read.
    const std::unique_ptr<TBitmap> own = bitmap == FBitmap.get() ? std::move(FBitmap) : nullptr;
    import_bitmap(*this, *bitmap, FBitmap);
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    Clear();
    if (graphic->GetEmpty()) return;
    auto* icon = dynamic_cast<TIcon*>(graphic);
    TBitmap bitmap;
    // An icon is drawn first and copied only when drawing fails; any other
    // graphic is copied first and drawn only when the host cannot copy it.
    if (icon != nullptr) {
      try {
        import_via_draw(bitmap, *graphic);
      } catch (const Exception&) {
        bitmap.Assign(graphic);
      }
    } else {
      try {
        bitmap.Assign(graphic);
      } catch (const Exception&) {
        import_via_draw(bitmap, *graphic);
      }
    }
    Assign(&bitmap);
    if (icon != nullptr) add_icon_mask(*this, *icon);
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    Assign(picture->GetGraphic());
    return;
  }
  TGIFItem::Assign(Source);
}

}  // namespace gif
