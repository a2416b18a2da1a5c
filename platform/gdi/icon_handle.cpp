/*
 * Keeps an icon as three table entries: the icon record and private copies of its mask and color
 * bitmaps, each marked with the icon's handle as owner. Because DeleteObject refuses owned
 * bitmaps, DestroyIcon erases them through the table directly. Drawing resolves all the handles
 * first and then runs two raster copies over the same rectangle.
 */
#include "platform/gdi/icon_handle.h"

#include "platform/gdi/internal/bitmaps.h"
#include "platform/gdi/internal/blit.h"
#include "platform/gdi/internal/objects.h"
#include "platform/gdi/raster.h"

namespace host {

using namespace internal;

HICON CreateIconIndirect(const ICONINFO* Info) {
  if (Info == nullptr) {
    SetLastError(EINVAL);
    return NullHandle;
  }
  const auto* mask = table().Get<TBitmapRecord>(Info->hbmMask);
  const auto* color = table().Get<TBitmapRecord>(Info->hbmColor);
  if (mask == nullptr || color == nullptr) return NullHandle;
  if (mask->bpp != 1 || mask->width != color->width || mask->height != color->height) {
    SetLastError(EINVAL);
    return NullHandle;
  }
  // Made as a device bitmap, not with copy_of, so the copy is monochrome even when the given mask
  // is a 1-bit DIB section. Equal width and depth give equal strides, which lets the pixel block
  // be assigned whole.
  auto mask_copy = device_bitmap(mask->width, mask->height, true);
  auto color_copy = copy_of(*color);
  if (!mask_copy || !color_copy) return NullHandle;
  mask_copy->pixels = mask->pixels;
  auto icon = std::make_unique<internal::TIconRecord>();
  // The icon is added first because the copies need its handle as owner; this pointer reaches the
  // record once the table has it.
  internal::TIconRecord* raw = icon.get();
  const HICON handle = table().Add(std::move(icon));
  mask_copy->owner = handle;
  color_copy->owner = handle;
  raw->mask = table().Add(std::move(mask_copy));
  raw->color = table().Add(std::move(color_copy));
  return handle;
}

bool DestroyIcon(HICON Icon) {
  const auto* icon = table().Get<internal::TIconRecord>(Icon);
  if (icon == nullptr) return false;
  // The bitmaps go first, since their handles are read from the icon record.
  table().Erase(icon->mask);
  table().Erase(icon->color);
  table().Erase(Icon);
  return true;
}

bool GetIconInfo(HICON Icon, ICONINFO* Info) {
  const auto* icon = table().Get<internal::TIconRecord>(Icon);
  if (icon == nullptr || Info == nullptr) return false;
  const auto* color = table().Get<TBitmapRecord>(icon->color);
  *Info = ICONINFO{true, uint32_t(color->width / 2), uint32_t(color->height / 2), icon->mask, icon->color};
  return true;
}

bool DrawIcon(HDC DC, int32_t X, int32_t Y, HICON Icon) {
  TSurfaceRecord* dc = surface(DC);
  const auto* icon = table().Get<internal::TIconRecord>(Icon);
  if (dc == nullptr || icon == nullptr) return false;
  TBitmapRecord* dst = target_of(*dc);
  const auto* mask = table().Get<TBitmapRecord>(icon->mask);
  const auto* color = table().Get<TBitmapRecord>(icon->color);
  if (dst == nullptr || mask == nullptr || color == nullptr) return false;
  // The mask keeps the destination under its 1 bits and clears it under its
  // 0 bits (a monochrome source gives black for 0 and white for 1 here).
  TBlit and_mask;
  and_mask.dst = dst;
  and_mask.x = X;
  and_mask.y = Y;
  // Source and destination extents are set equal, so nothing is stretched.
  and_mask.w = and_mask.sw = mask->width;
  and_mask.h = and_mask.sh = mask->height;
  and_mask.src = mask;
  // Run takes the raster operation from bits 16 to 23, and without a mask it uses no others.
  and_mask.rop = SRCAND & 0x00FF0000;
  TBlit xor_color = and_mask;
  xor_color.src = color;
  xor_color.rop = SRCINVERT & 0x00FF0000;
  // The order matters: where the mask is 0, the AND leaves 0 and the XOR then yields the icon's
  // own color. Where it is 1, a black color pixel leaves the destination unchanged.
  return and_mask.Run() && xor_color.Run();
}

}  // namespace host
