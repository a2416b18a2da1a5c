/*
 * Carries out raster copies by packing the surfaces' bitmaps and colors, the destination's brush
 * and the raster codes into a TBlit and running it. The copying calls go through do_blit and
 * differ in what they pass: sizes, a mask or no source. FillRect gets there through PatBlt after
 * selecting its brush for the length of the call, while the single-pixel calls read or write the
 * target bitmap directly.
 */
#include "platform/gdi/raster.h"

#include "platform/gdi/internal/blit.h"
#include "platform/gdi/internal/objects.h"
#include "platform/gdi/internal/pixels.h"
#include "platform/gdi/owned_handle.h"

namespace host {

using namespace internal;

namespace {

bool do_blit(HDC Dest, int32_t X, int32_t Y, int32_t W, int32_t H, HDC Source, int32_t Sx, int32_t Sy, int32_t Sw,
             int32_t Sh, HBITMAP Mask, int32_t Mx, int32_t My, uint32_t Rop, bool Masked) {
  TSurfaceRecord* d = surface(Dest);
  if (d == nullptr) return false;
  TBlit blit;
  blit.dst = target_of(*d);
  if (blit.dst == nullptr) return false;
  blit.dst_text = d->text;
  blit.dst_bk = d->bk;
  blit.brush = table().Get<TBrushRecord>(d->brush);
  blit.x = X;
  blit.y = Y;
  blit.w = W;
  blit.h = H;
  // Without Masked, bits 24-31 are no background code and are cleared; PATCOPY, for example,
  // becomes 0x00F00000.
  blit.rop = Masked ? Rop : (Rop & 0x00FF0000);
  if (Masked && Mask != NullHandle) {
    blit.mask = table().Get<TBitmapRecord>(Mask);
    if (blit.mask == nullptr) return false;
    blit.mx = Mx;
    blit.my = My;
  } else {
    blit.rop &= 0x00FFFFFF;
  }
  // MAKEROP4(SRCCOPY, PATCOPY) is 0xF0CC0020, so with a mask fore is 0xCC and back is 0xF0.
  // Without a mask back equals fore.
  const unsigned fore = (blit.rop >> 16) & 0xFF;
  const unsigned back = blit.mask != nullptr ? (blit.rop >> 24) & 0xFF : fore;
  // The source is looked up only if a code reads it, which lets PatBlt pass NullHandle and lets
  // BitBlt do DSTINVERT without a source.
  if (uses_source(fore) || uses_source(back)) {
    TSurfaceRecord* s = surface(Source);
    if (s == nullptr) return false;
    blit.src = target_of(*s);
    if (blit.src == nullptr) return false;
    blit.src_bk = s->bk;
    blit.sx = Sx;
    blit.sy = Sy;
    blit.sw = Sw;
    blit.sh = Sh;
  }
  return blit.Run();
}

}  // namespace

bool BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
            uint32_t Rop) {
  return do_blit(Dest, X, Y, Width, Height, Source, SrcX, SrcY, Width, Height, NullHandle, 0, 0, Rop, false);
}

bool StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
                int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop) {
  return do_blit(Dest, X, Y, Width, Height, Source, SrcX, SrcY, SrcWidth, SrcHeight, NullHandle, 0, 0, Rop, false);
}

bool MaskBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Source, int32_t SrcX, int32_t SrcY,
             HBITMAP Mask, int32_t MaskX, int32_t MaskY, uint32_t Rop) {
  if (Width < 0 || Height < 0) {
    SetLastError(EINVAL);
    return false;
  }
  return do_blit(Dest, X, Y, Width, Height, Source, SrcX, SrcY, Width, Height, Mask, MaskX, MaskY, Rop, true);
}

bool PatBlt(HDC DC, int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop) {
  // Refused here because do_blit would go on to look up the NullHandle source.
  if (uses_source((Rop >> 16) & 0xFF)) {
    SetLastError(EINVAL);
    return false;
  }
  return do_blit(DC, X, Y, Width, Height, NullHandle, 0, 0, 0, 0, NullHandle, 0, 0, Rop, false);
}

int32_t FillRect(HDC DC, const TRect& Rect, HBRUSH Brush) {
  TSurfaceRecord* dc = surface(DC);
  const auto* brush = table().Get<internal::TBrushRecord>(Brush);
  if (dc == nullptr || brush == nullptr) return 0;
  // Nothing to paint counts as success; 0 is kept for failures.
  if (brush->style == BS_NULL) return 1;
  // Must stay a named object: a temporary would put the old brush back before PatBlt paints.
  const TObjectSelection selection(DC, Brush);
  return PatBlt(DC, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), PATCOPY) ? 1 : 0;
}

TColor GetPixel(HDC DC, int32_t X, int32_t Y) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  const TBitmapRecord* b = target_of(*dc);
  if (b == nullptr || X < 0 || Y < 0 || X >= b->width || Y >= b->height) return CLR_INVALID;
  uint32_t v = 0;
  read_values(*b, Y, &X, 1, &v);
  return color_at(*b, v);
}

TColor SetPixel(HDC DC, int32_t X, int32_t Y, TColor Color) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  TBitmapRecord* b = target_of(*dc);
  if (b == nullptr || X < 0 || Y < 0 || X >= b->width || Y >= b->height) return CLR_INVALID;
  const uint32_t v = value_of(*b, Color);
  write_values(*b, Y, X, 1, &v);
  // Converts back the value just stored, so the caller sees the color after matching.
  return color_at(*b, v);
}

}  // namespace host
