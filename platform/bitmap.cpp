/*
 * Keeps an image in one bitmap handle and derives a drawing surface, a palette and a transparency
 * mask from it on demand. Changes of size, format, color table or content end in ReplaceHandle,
 * which drops what was derived before the old handle goes. New handles are filled first and
 * installed last, so a failed creation leaves the current image in place. ReplaceHandle does not
 * notify; callers that report a change call Changed themselves, which also discards the mask. An
 * empty bitmap has no handle but still remembers a size and a format for the next one.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/colors.h"

namespace host {

namespace {

// Entries are in blue, green, red order, so {0, 0, 128, 0} is dark red. A 4-bit pixel is an index
// into this order.
constexpr RGBQUAD kStandard16[16] = {{0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
                                     {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {128, 128, 128, 0},
                                     {192, 192, 192, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
                                     {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};

// A new palette of the colors, owned by the caller; NullHandle for none.
HPALETTE palette_of(const std::vector<RGBQUAD>& Colors) {
  if (Colors.empty()) return NullHandle;
  LOGPALETTE lp;
  // A palette takes at most 256 entries; colors beyond that are ignored.
  lp.palNumEntries = uint16_t(std::min<size_t>(Colors.size(), 256));
  for (size_t i = 0; i < lp.palNumEntries; ++i)
    lp.palPalEntry[i] = PALETTEENTRY{Colors[i].rgbRed, Colors[i].rgbGreen, Colors[i].rgbBlue, 0};
  return CheckHandle(CreatePalette(&lp));
}

// Rebuilds the palette from its colors, so the copy and the original can be deleted independently.
HPALETTE copy_palette(HPALETTE Palette) {
  return Palette == NullHandle ? NullHandle : palette_of(PaletteColorTable(Palette));
}

std::vector<RGBQUAD> default_colors(int32_t Bits) {
  switch (Bits) {
    case 1:
      return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    case 4:
      return std::vector<RGBQUAD>(std::begin(kStandard16), std::end(kStandard16));
    default: {
      // Any depth other than 1 and 4 gets the halftone colors. The palette itself is temporary:
      // its colors are read out before it is deleted on return.
      const TOwnedPalette halftone(CheckHandle(CreateHalftonePalette(NullHandle)));
      return PaletteColorTable(halftone.Get());
    }
  }
}

// Colors matters only for the DIB formats; a device bitmap ignores it. pfCustom names no layout
// that could be created, so it throws.
TOwnedBitmap create_bitmap(TPixelFormat Format, int32_t Width, int32_t Height, const std::vector<RGBQUAD>& Colors) {
  switch (Format) {
    case pfDevice:
      return TOwnedBitmap(CheckHandle(CreateCompatibleBitmap(NullHandle, Width, Height)));
    case pf16bit:
      return CreateDIB(16, Width, Height, Colors, kMasks565);
    case pfCustom:
      throw EInvalidGraphic("Invalid pixel format");
    default:
      return CreateDIB(PixelFormatBits(Format), Width, Height, Colors, nullptr);
  }
}

// A bitmap like Source (same format and colors) of the given size, with
// Source's pixels in the overlapping top-left area.
TOwnedBitmap resized_copy(HBITMAP Source, int32_t SourceWidth, int32_t SourceHeight, int32_t Width, int32_t Height) {
  const TBitmapDC src(Source);
  // The new bitmap must be made against src while Source is selected there, because it takes its
  // format from that selection. A bare memory surface would yield a monochrome bitmap.
  TOwnedBitmap copy(CheckHandle(CreateCompatibleBitmap(src.Get(), Width, Height)));
  const TBitmapDC dst(copy.Get());
  // Going from 10 x 4 to 6 x 8 copies 6 x 4 pixels, the smaller of each dimension.
  BitBlt(dst.Get(), 0, 0, std::min(Width, SourceWidth), std::min(Height, SourceHeight), src.Get(), 0, 0, SRCCOPY);
  return copy;
}

}  // namespace

// The bitmap's canvas: a memory surface with the bitmap (and its palette)
// selected, made on first use and dropped whenever the handle changes.
class TBitmap::TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
  // FContext is destroyed before the TCanvas base, so the base has to let go of the handle here
  // first.
  ~TBitmapCanvas() override { FreeContext(); }

  // The canvas forgets the handle before the surface behind it is deleted, so it never holds a
  // dead one. The canvas object itself stays usable.
  void FreeContext() {
    SetHandle(NullHandle);
    FContext.Reset();
  }

  // Drawing on the canvas changes the bitmap, so the bitmap hears first and drops its mask, then
  // the canvas's own notification runs.
  void Changed() override {
    FBitmap->Changed(FBitmap);
    TCanvas::Changed();
  }

 protected:
  void CreateHandle() override {
    TOwnedDC dc(CheckHandle(CreateCompatibleDC(NullHandle)));
    if (FBitmap->FHandle != NullHandle) SelectObject(dc.Get(), ToObject(FBitmap->FHandle));
    // GetPalette may build the palette from the color table right here. From then on the surface
    // has it selected, which is why DeletePalette and ReleasePalette free the surface first.
    if (const HPALETTE palette = FBitmap->GetPalette(); palette != NullHandle) SelectPalette(dc.Get(), palette, true);
    FContext = std::move(dc);
    SetHandle(FContext.Get());
  }

 private:
  TBitmap* FBitmap;   // not owned: the bitmap this canvas draws on
  TOwnedDC FContext;  // the surface the canvas draws on while it has one
};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas's surface lets go of the handle first, so that it can be
  // deleted.
  FCanvas.reset();
  if (FHandle != NullHandle && FOwnsHandle) DeleteObject(ToObject(FHandle));
}

// Releases the surface but keeps the canvas object, so pointers from GetCanvas stay valid.
void TBitmap::FreeContext() {
  if (FCanvas) FCanvas->FreeContext();
}

void TBitmap::FreeMask() { FMaskHandle.Reset(); }

void TBitmap::DeletePalette() {
  FreeContext();
  FPalette.Reset();
  FPaletteFromTable = false;
}

// Drops a palette derived from the old color table, while one given through SetPalette survives a
// change of handle.
void TBitmap::FreePaletteCache() {
  if (FPaletteFromTable) DeletePalette();
}

// Takes over Value and, if Owned, the duty to delete it. With NullHandle the width, height and
// format fields keep their old values, so callers that want an empty size set it themselves.
void TBitmap::ReplaceHandle(HBITMAP Value, bool Owned) {
  DIBSECTION ds;
  if (Value != NullHandle) ds = DescribeBitmap(Value);
  FreeContext();
  FreeMask();
  FreePaletteCache();
  // Value may be the current handle when just its ownership changes, as from borrowed to owned; it
  // must not be deleted then.
  if (FHandle != NullHandle && FOwnsHandle && FHandle != Value) DeleteObject(ToObject(FHandle));
  FHandle = Value;
  FOwnsHandle = Owned && Value != NullHandle;
  if (Value != NullHandle) {
    FWidth = ds.dsBm.bmWidth;
    FHeight = ds.dsBm.bmHeight;
    FPixelFormat = PixelFormatOf(ds);
  }
}

// Tries a palette given by SetPalette, then the current color table, then the defaults. For Bits =
// 4, full is 16: a given palette of 256 colors is cut to 16.
std::vector<RGBQUAD> TBitmap::ColorTableFor(int32_t Bits) {
  const size_t full = size_t(1) << Bits;
  if (FPalette.Get() != NullHandle && !FPaletteFromTable) {
    auto colors = PaletteColorTable(FPalette.Get());
    if (colors.size() > full) colors.resize(full);
    if (!colors.empty()) return colors;
  }
  if (FHandle != NullHandle) {
    auto colors = ColorsOf(FHandle, DescribeBitmap(FHandle));
    // A table that is too large is passed over, not cut: going from 256 colors to 4 bits takes the
    // 16 standard colors, while a 2-color table is kept.
    if (!colors.empty() && colors.size() <= full) return colors;
  }
  return default_colors(Bits);
}

// BitBlt converts the pixels between the two formats while copying the overlapping area.
void TBitmap::Recreate(TPixelFormat Format, int32_t AWidth, int32_t AHeight) {
  const int32_t bits = PixelFormatBits(Format);
  std::vector<RGBQUAD> colors;
  if (Format != pfDevice && bits <= 8) colors = ColorTableFor(bits);
  TOwnedBitmap fresh = create_bitmap(Format, AWidth, AHeight, colors);
  if (FHandle != NullHandle) {
    const TBitmapDC src(FHandle);
    const TBitmapDC dst(fresh.Get());
    BitBlt(dst.Get(), 0, 0, std::min(AWidth, FWidth), std::min(AHeight, FHeight), src.Get(), 0, 0, SRCCOPY);
  }
  // Both surfaces are closed by now, so neither bitmap is still selected in them when the old
  // handle is deleted.
  ReplaceHandle(fresh.Release(), true);
}

void TBitmap::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    ReplaceHandle(NullHandle, false);
    DeletePalette();
    FWidth = FHeight = 0;
    Changed(this);
    return;
  }
  if (auto* source = dynamic_cast<TBitmap*>(Source)) {
    TOwnedBitmap copy;
    if (source->FHandle != NullHandle) {
      const DIBSECTION ds = DescribeBitmap(source->FHandle);
      copy = resized_copy(source->FHandle, ds.dsBm.bmWidth, ds.dsBm.bmHeight, ds.dsBm.bmWidth, ds.dsBm.bmHeight);
    }
    // A palette made from the source's color table is not copied; GetPalette can make it again
    // from the copied bitmap.
    TOwnedPalette palette(source->FPaletteFromTable ? NullHandle : copy_palette(source->FPalette.Get()));
    DeletePalette();
    ReplaceHandle(copy.Release(), true);
    FPalette = std::move(palette);
    // An empty source may still hold one dimension, such as 100 x 0, which ReplaceHandle does not
    // carry over.
    FWidth = source->FWidth;
    FHeight = source->FHeight;
    FPixelFormat = source->FPixelFormat;
    FTransparent = source->FTransparent;
    FTransparentColor = source->FTransparentColor;
    FTransparentMode = source->FTransparentMode;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas& ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  const HDC dst = ACanvas.GetHandle();
  const HDC src = GetCanvas()->GetHandle();
  // Selected as a background palette, and for the duration of the drawing only.
  const TPaletteSelection palette(dst, GetPalette(), true);
  if (palette.Selected()) RealizePalette(dst);

  if (!GetTransparent()) {
    StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, FWidth, FHeight,
               ACanvas.GetCopyMode());
    return;
  }
  // Transparent: the mask (1 = transparent color) keeps the destination.
  const uint32_t rop = MAKEROP4(0x00AA0029, SRCCOPY);
  const HBITMAP mask = GetMaskHandle();
  // A mirrored rectangle has a negative width or height, so it fails this test and takes the
  // stretching path even at equal size.
  if (Rect.Width() == FWidth && Rect.Height() == FHeight) {
    MaskBlt(dst, Rect.Left, Rect.Top, FWidth, FHeight, src, 0, 0, mask, 0, 0, rop);
    return;
  }
  // Stretched: stretch the pixels and the mask to the rectangle first.
  const int32_t w = std::abs(Rect.Width()), h = std::abs(Rect.Height());
  if (w == 0 || h == 0) return;
  const TOwnedBitmap pixels(CheckHandle(CreateCompatibleBitmap(dst, w, h)));
  const TOwnedBitmap stretched_mask(CheckHandle(CreateBitmap(w, h, 1, 1, nullptr)));
  const TBitmapDC pixels_dc(pixels.Get()), stretched_dc(stretched_mask.Get()), mask_dc(mask);
  // A negative extent draws backwards from the far edge. With Left = 50 and Right = 20 the width
  // is -30, w is 30 and x is 30, so the mirrored pixels fill columns 0 to 29; the final copy then
  // starts at 20, the smaller edge.
  const int32_t x = Rect.Width() < 0 ? w : 0, y = Rect.Height() < 0 ? h : 0;
  StretchBlt(pixels_dc.Get(), x, y, Rect.Width(), Rect.Height(), src, 0, 0, FWidth, FHeight, SRCCOPY);
  StretchBlt(stretched_dc.Get(), x, y, Rect.Width(), Rect.Height(), mask_dc.Get(), 0, 0, FWidth, FHeight, SRCCOPY);
  MaskBlt(dst, std::min(Rect.Left, Rect.Right), std::min(Rect.Top, Rect.Bottom), w, h, pixels_dc.Get(), 0, 0,
          stretched_mask.Get(), 0, 0, rop);
}

bool TBitmap::GetEmpty() const { return FHandle == NullHandle; }
int32_t TBitmap::GetWidth() const { return FWidth; }
int32_t TBitmap::GetHeight() const { return FHeight; }
void TBitmap::SetWidth(int32_t Value) { SetSize(Value, FHeight); }
void TBitmap::SetHeight(int32_t Value) { SetSize(FWidth, Value); }

// Negative sizes count as 0. On a new bitmap SetWidth(100) gives 100 x 0 without a handle, and
// SetHeight(50) then creates the 100 x 50 bitmap.
void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  if (AWidth == 0 || AHeight == 0) {
    if (FHandle != NullHandle) {
      // Remember a format that a new handle can be made in.
      const DIBSECTION ds = DescribeBitmap(FHandle);
      const TPixelFormat format = PixelFormatOf(ds);
      ReplaceHandle(NullHandle, false);
      // create_bitmap refuses pfCustom, so a custom layout is remembered as pf16bit at 16 bits per
      // pixel and as pf32bit otherwise.
      FPixelFormat = format == pfCustom ? (ds.dsBm.bmBitsPixel == 16 ? pf16bit : pf32bit) : format;
    }
  } else if (FHandle == NullHandle) {
    Recreate(FPixelFormat, AWidth, AHeight);
  } else {
    // The same format, colors and kind of bitmap, with the pixels of the
    // overlapping area.
    ReplaceHandle(resized_copy(FHandle, FWidth, FHeight, AWidth, AHeight).Release(), true);
  }
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(this);
}

HPALETTE TBitmap::GetPalette() {
  if (FPalette.Get() != NullHandle || FHandle == NullHandle) return FPalette.Get();
  const DIBSECTION ds = DescribeBitmap(FHandle);
  // Device bitmaps and depths above 8 bits have no color table to build a palette from.
  if (ds.dsBm.bmBits == nullptr || ds.dsBm.bmBitsPixel > 8) return NullHandle;
  FPalette.Reset(palette_of(ColorsOf(FHandle, ds)));
  FPaletteFromTable = FPalette.Get() != NullHandle;
  return FPalette.Get();
}

void TBitmap::SetPalette(HPALETTE Value) {
  // Setting the palette already held must stop here, or DeletePalette would delete the handle
  // being set.
  if (Value == FPalette.Get()) return;
  DeletePalette();
  FPalette.Reset(Value);
  if (Value != NullHandle && FHandle != NullHandle) {
    const DIBSECTION ds = DescribeBitmap(FHandle);
    const int32_t bits = ds.dsBm.bmBitsPixel;
    if (ds.dsBm.bmBits != nullptr && bits <= 8) {
      // The palette's colors replace the table's first entries; the pixels
      // keep their indices.
      std::vector<RGBQUAD> colors = ColorsOf(FHandle, ds);
      std::vector<RGBQUAD> given = PaletteColorTable(Value);
      // A 4-bit bitmap takes at most 16 colors. If fewer are given, the remaining entries of the
      // old table stay.
      given.resize(std::min(given.size(), size_t(1) << bits));
      if (colors.size() < given.size()) colors.resize(given.size());
      std::copy(given.begin(), given.end(), colors.begin());
      TOwnedBitmap fresh = CreateDIB(bits, FWidth, FHeight, colors, nullptr);
      const DIBSECTION target = DescribeBitmap(fresh.Get());
      // Depth and width are unchanged, so rows have the same length and the indices can be copied
      // as one block. The source memory belongs to the old handle, so this has to precede
      // ReplaceHandle.
      std::memcpy(target.dsBm.bmBits, ds.dsBm.bmBits, size_t(ds.dsBm.bmWidthBytes) * size_t(FHeight));
      ReplaceHandle(fresh.Release(), true);
    }
  }
  SetPaletteModified(true);
  Changed(this);
}

HPALETTE TBitmap::ReleasePalette() {
  // The surface may have the palette selected, so it goes before the caller receives the handle.
  FreeContext();
  FPaletteFromTable = false;
  return FPalette.Release();
}

void TBitmap::LoadFromStream(TStream& Stream) {
  TOwnedBitmap loaded = ReadBMP(Stream);
  // ReplaceHandle would keep a palette given for the previous image, so it is deleted explicitly,
  // after reading has succeeded.
  DeletePalette();
  ReplaceHandle(loaded.Release(), true);
  Changed(this);
}

void TBitmap::SaveToStream(TStream& Stream) {
  if (GetEmpty()) return;
  if (GetHandleType() == bmDIB) {
    WriteBMP(Stream, FHandle);
    return;
  }
  // The conversion is done on a copy, so saving leaves this bitmap's device handle and canvas as
  // they are.
  TBitmap copy;
  copy.Assign(this);
  copy.SetHandleType(bmDIB);
  WriteBMP(Stream, copy.FHandle);
}

TPixelFormat TBitmap::GetPixelFormat() {
  return FHandle != NullHandle ? PixelFormatOf(DescribeBitmap(FHandle)) : FPixelFormat;
}

// pfCustom is refused before the comparison, so it throws even if the bitmap already has that
// format. An empty bitmap just remembers the format.
void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == pfCustom) throw EInvalidGraphic("Invalid pixel format");
  if (Value == GetPixelFormat()) return;
  if (GetEmpty())
    FPixelFormat = Value;
  else
    Recreate(Value, FWidth, FHeight);
  Changed(this);
}

bool TBitmap::GetMonochrome() {
  if (FHandle == NullHandle) return false;
  const DIBSECTION ds = DescribeBitmap(FHandle);
  // A 1-bit DIB does not count: its color table may hold any two colors, whereas a 1-bit device
  // bitmap is plain black and white.
  return ds.dsBm.bmBits == nullptr && ds.dsBm.bmBitsPixel == 1;
}

void* TBitmap::ScanLine(int32_t Row) {
  if (GetEmpty() || Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  if (GetHandleType() == bmDDB) SetHandleType(bmDIB);
  // The caller may write through the returned pointer without any notification, so the mask is
  // dropped in advance. The pointer is valid until the handle is replaced, for example by a new
  // size or format.
  FreeMask();
  const DIBSECTION ds = DescribeBitmap(FHandle);
  return static_cast<uint8_t*>(ds.dsBm.bmBits) + size_t(Row) * size_t(ds.dsBm.bmWidthBytes);
}

HBITMAP TBitmap::GetHandle() { return FHandle; }

void TBitmap::SetHandle(HBITMAP Value) {
  // A handle that is currently borrowed passes this test and becomes owned.
  if (Value == FHandle && FOwnsHandle) return;
  ReplaceHandle(Value, true);
  if (Value == NullHandle) FWidth = FHeight = 0;
  Changed(this);
}

void TBitmap::SetBitmapHandle(HBITMAP Value) {
  // The reverse of SetHandle: an owned handle passed here again becomes borrowed and is no longer
  // deleted by the bitmap.
  if (Value == FHandle && !FOwnsHandle) return;
  ReplaceHandle(Value, false);
  if (Value == NullHandle) FWidth = FHeight = 0;
  Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
  const HBITMAP handle = FHandle;
  // Cleared first so that ReplaceHandle detaches the handle from the canvas without deleting it.
  FOwnsHandle = false;
  ReplaceHandle(NullHandle, false);
  FWidth = FHeight = 0;
  return handle;
}

TBitmapHandleType TBitmap::GetHandleType() {
  if (FHandle == NullHandle) return FPixelFormat == pfDevice ? bmDDB : bmDIB;
  return DescribeBitmap(FHandle).dsBm.bmBits != nullptr ? bmDIB : bmDDB;
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
  if (Value == GetHandleType()) return;
  if (GetEmpty()) {
    // With no pixels to take a depth from, the screen's depth decides the DIB format; otherwise
    // the bitmap's own depth does.
    FPixelFormat = Value == bmDDB ? pfDevice : DIBFormatFor(GetScreenBitsPerPixel());
    return;
  }
  if (Value == bmDDB)
    Recreate(pfDevice, FWidth, FHeight);
  else
    Recreate(DIBFormatFor(DescribeBitmap(FHandle).dsBm.bmBitsPixel), FWidth, FHeight);
  Changed(this);
}

HBITMAP TBitmap::GetMaskHandle() {
  if (FMaskHandle.Get() != NullHandle || GetEmpty()) return FMaskHandle.Get();
  TOwnedBitmap mask(CheckHandle(CreateBitmap(FWidth, FHeight, 1, 1, nullptr)));
  const TColor transparent = ColorToRGB(GetTransparentColor()) & 0xFFFFFF;
  const HDC src = GetCanvas()->GetHandle();
  {
    const TBitmapDC dst(mask.Get());
    if (GetMonochrome()) {
      // Monochrome pixels are black (0) or white (1) already.
      const bool light = GetRValue(transparent) + GetGValue(transparent) + GetBValue(transparent) >= 384;
      BitBlt(dst.Get(), 0, 0, FWidth, FHeight, src, 0, 0, light ? SRCCOPY : NOTSRCCOPY);
    } else {
      // Copying color to monochrome turns pixels equal to the source's background color into 1 and
      // the others into 0. The old color is put back because the surface belongs to the canvas.
      const TColor old = SetBkColor(src, transparent);
      BitBlt(dst.Get(), 0, 0, FWidth, FHeight, src, 0, 0, SRCCOPY);
      SetBkColor(src, old);
    }
  }
  // Stored once it is complete and no longer selected in dst, so a failure above leaves no partial
  // mask behind.
  FMaskHandle = std::move(mask);
  return FMaskHandle.Get();
}

TColor TBitmap::GetTransparentColor() {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return ColorToRGB(FTransparentColor);
  if (GetEmpty()) return clDefault;
  // Row FHeight - 1 is the bottom one, so in a bitmap 10 pixels high this reads (0, 9).
  return GetCanvas()->GetPixels(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  FTransparentColor = Value;
  // Setting clDefault returns to tmAuto, where the corner pixel decides again.
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  FreeMask();
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(GetTransparentColor());
}

TCanvas* TBitmap::GetCanvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

void TBitmap::Changed(TObject* Sender) {
  // The mask goes before listeners are told, so one that redraws at once gets a mask of the new
  // pixels.
  FreeMask();
  TGraphic::Changed(Sender);
}

}  // namespace host
