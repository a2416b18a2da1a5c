/*
 * Copies and paints pixels between surfaces, and reads or sets single ones. The block calls all go
 * through do_blit, which resolves handles into a Blit record, splits the raster code into a
 * foreground and a background part and runs it. FillRect reaches it through PatBlt after selecting
 * its brush for the duration of the call. GetPixel and SetPixel bypass Blit and work on the
 * surface's target bitmap directly.
 */
#include "platform/gdi/raster.h"

#include "platform/gdi/internal/blit.h"
#include "platform/gdi/internal/objects.h"
#include "platform/gdi/internal/pixels.h"
#include "platform/gdi/owned_handle.h"

namespace host {

using namespace internal;

namespace {

bool do_blit(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC source, int32_t sx, int32_t sy, int32_t sw,
             int32_t sh, HBITMAP mask, int32_t mx, int32_t my, uint32_t rop, bool masked) {
  Surface* d = surface(dest);
  if (d == nullptr) return false;
  Blit blit;
  blit.dst = target_of(*d);
  if (blit.dst == nullptr) return false;
  blit.dst_text = d->text;
  blit.dst_bk = d->bk;
  blit.brush = table().Get<Brush>(d->brush);
  blit.x = x;
  blit.y = y;
  blit.w = w;
  blit.h = h;
  // An unmasked copy keeps only the ternary code, so SRCCOPY becomes 0x00CC0000.
  blit.rop = masked ? rop : (rop & 0x00FF0000);
  if (masked && mask != NullHandle) {
    blit.mask = table().Get<Bitmap>(mask);
    if (blit.mask == nullptr) return false;
    blit.mx = mx;
    blit.my = my;
  } else {
    blit.rop &= 0x00FFFFFF;
  }
  const unsigned fore = (blit.rop >> 16) & 0xFF;
  // MAKEROP4(SRCCOPY, DSTINVERT) is 0x55CC0020, which gives fore 0xCC and back 0x55. Without a
  // mask both are the same code.
  const unsigned back = blit.mask != nullptr ? (blit.rop >> 24) & 0xFF : fore;
  // The source is looked up only when a code depends on it, which is why PatBlt can pass
  // NullHandle.
  if (uses_source(fore) || uses_source(back)) {
    Surface* s = surface(source);
    if (s == nullptr) return false;
    blit.src = target_of(*s);
    if (blit.src == nullptr) return false;
    blit.src_bk = s->bk;
    blit.sx = sx;
    blit.sy = sy;
    blit.sw = sw;
    blit.sh = sh;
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
  if (uses_source((Rop >> 16) & 0xFF)) {
    SetLastError(EINVAL);
    return false;
  }
  return do_blit(DC, X, Y, Width, Height, NullHandle, 0, 0, 0, 0, NullHandle, 0, 0, Rop, false);
}

int32_t FillRect(HDC DC, const TRect& Rect, HBRUSH Brush) {
  Surface* dc = surface(DC);
  const auto* brush = table().Get<internal::Brush>(Brush);
  if (dc == nullptr || brush == nullptr) return 0;
  // A null brush paints nothing, and that counts as success.
  if (brush->style == BS_NULL) return 1;
  // PatBlt paints with whatever brush the surface holds, so Brush has to be selected first; the
  // guard puts the old one back on return.
  const TObjectSelection selection(DC, Brush);
  return PatBlt(DC, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), PATCOPY) ? 1 : 0;
}

TColor GetPixel(HDC DC, int32_t X, int32_t Y) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  const Bitmap* b = target_of(*dc);
  if (b == nullptr || X < 0 || Y < 0 || X >= b->width || Y >= b->height) return CLR_INVALID;
  uint32_t v = 0;
  read_values(*b, Y, &X, 1, &v);
  return color_at(*b, v);
}

TColor SetPixel(HDC DC, int32_t X, int32_t Y, TColor Color) {
  Surface* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  Bitmap* b = target_of(*dc);
  if (b == nullptr || X < 0 || Y < 0 || X >= b->width || Y >= b->height) return CLR_INVALID;
  const uint32_t v = value_of(*b, Color);
  write_values(*b, Y, X, 1, &v);
  // Reads the color back from the stored value because the format may not hold Color exactly: 100
  // in a five-bit channel is encoded as 12 and decodes to 99.
  return color_at(*b, v);
}

}  // namespace host
