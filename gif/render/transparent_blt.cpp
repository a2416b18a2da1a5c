#include "gif/render/transparent_blt.h"

#include "gif/format/error.h"
#include "platform/scope_exit.h"

namespace gif {

using namespace host;

namespace {

// One masked copy; the mask bitmap has to leave MaskDC for it, so a 1 x 1
// stand-in takes its place until the copy is done.
void masked_copy(HDC DstDC, int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH, HDC SrcDC, int32_t SrcX,
                 int32_t SrcY, HDC MaskDC, int32_t MaskX, int32_t MaskY) {
  const TOwnedBitmap stand_in(GDICheck(CreateCompatibleBitmap(SrcDC, 1, 1)));
  const TObjectSelection swap(MaskDC, stand_in.Get());
  const HBITMAP mask = HandleCast<HBITMAP>(swap.GetReplaced());
  MaskBlt(DstDC, DstX, DstY, DstW, DstH, SrcDC, SrcX, SrcY, mask, MaskX, MaskY, ROP_MaskedCopy);
}

}  // namespace

bool TransparentStretchBlt(HDC DstDC, int32_t DstX, int32_t DstY, int32_t DstW, int32_t DstH, HDC SrcDC, int32_t SrcX,
                           int32_t SrcY, int32_t SrcW, int32_t SrcH, HDC MaskDC, int32_t MaskX, int32_t MaskY) {
  if (Win32Platform == VER_PLATFORM_WIN32_NT && SrcW == DstW && SrcH == DstH) {
    masked_copy(DstDC, DstX, DstY, DstW, DstH, SrcDC, SrcX, SrcY, MaskDC, MaskX, MaskY);
    return true;
  }
  // Two passes. First the source with its transparent pixels black, made
  // at source size in a bitmap like the destination's.
  const TOwnedDC color_dc(GDICheck(CreateCompatibleDC(DstDC)));
  const TOwnedBitmap color(GDICheck(CreateCompatibleBitmap(DstDC, SrcW, SrcH)));
  const TObjectSelection color_selection(color_dc.Get(), color.Get());
  // The composition maps colors as the source does: with its palette,
  // realized in the background, so the system palette stays as it is.
  const HPALETTE source_palette = HandleCast<HPALETTE>(GetCurrentObject(SrcDC, OBJ_PAL));
  const TPaletteSelection palette(color_dc.Get(), source_palette, true);
  if (palette.Selected()) RealizePalette(color_dc.Get());
  {
    const TOwnedDC opaque_dc(GDICheck(CreateCompatibleDC(DstDC)));
    const TOwnedBitmap opaque(GDICheck(CreateBitmap(SrcW, SrcH, 1, 1, nullptr)));
    const TObjectSelection opaque_selection(opaque_dc.Get(), opaque.Get());
    // The inverted mask: 1 for opaque pixels, 0 for transparent ones. Onto
    // the color surface it turns into white (1) and black (0), and ANDing
    // the source leaves the opaque pixels in their colors and the rest black.
    BitBlt(opaque_dc.Get(), 0, 0, SrcW, SrcH, MaskDC, MaskX, MaskY, NOTSRCCOPY);
    BitBlt(color_dc.Get(), 0, 0, SrcW, SrcH, opaque_dc.Get(), 0, 0, SRCCOPY);
    BitBlt(color_dc.Get(), 0, 0, SrcW, SrcH, SrcDC, SrcX, SrcY, SRCAND);
  }
  // Then onto the destination: the mask stretched with black for 0 bits and
  // white for 1 bits clears the opaque pixels and keeps the transparent
  // ones, and ORing the prepared source paints the opaque pixels.
  const TColor text = SetTextColor(DstDC, clBlack);
  const TColor background = SetBkColor(DstDC, clWhite);
  const TScopeExit restore_colors([&] {
    SetTextColor(DstDC, text);
    SetBkColor(DstDC, background);
  });
  StretchBlt(DstDC, DstX, DstY, DstW, DstH, MaskDC, MaskX, MaskY, SrcW, SrcH, SRCAND);
  StretchBlt(DstDC, DstX, DstY, DstW, DstH, color_dc.Get(), 0, 0, SrcW, SrcH, SRCPAINT);
  return true;
}

}  // namespace gif
