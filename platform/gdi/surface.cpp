/*
 * Creates and deletes drawing surfaces and keeps what is selected into them. Screen surfaces are
 * marked by a flag and take no bitmap; memory surfaces start with the stock 1x1 one and swap it
 * through SelectObject. A bitmap that is not stock counts the surfaces holding it, and
 * SelectObject and DeleteDC have to keep that count in step.
 */
#include "platform/gdi/surface.h"

#include <utility>

#include "platform/gdi/handle_table.h"
#include "platform/gdi/internal/objects.h"
#include "platform/gdi/stock_objects.h"

namespace host {

using namespace internal;

namespace {

// A new surface with the default palette and the white brush selected.
std::unique_ptr<TSurfaceRecord> new_surface() {
  auto dc = std::make_unique<TSurfaceRecord>();
  dc->palette = table().Stock().default_palette;
  dc->brush = table().Stock().brushes[WHITE_BRUSH];
  return dc;
}

// The surface no longer holds its bitmap.
void unselect_bitmap(const TSurfaceRecord& Dc) {
  // Skips stock bitmaps, as SelectObject does when it counts up; the two tests must agree or the
  // count drifts.
  if (auto* b = table().Find<TBitmapRecord>(Dc.bitmap); b != nullptr && !b->stock) --b->selections;
}

}  // namespace

HDC GetDC(HANDLE Window) {
  if (Window != NullHandle) {
    SetLastError(EBADF);
    return NullHandle;
  }
  auto dc = new_surface();
  dc->screen = true;
  return table().Add(std::move(dc));
}

int32_t ReleaseDC(HANDLE, HDC DC) {
  TSurfaceRecord* dc = surface(DC);
  // Memory surfaces are refused: the erase below does not uncount a selected bitmap, which
  // DeleteDC does.
  if (dc == nullptr || !dc->screen) return 0;
  table().Erase(DC);
  return 1;
}

HDC CreateCompatibleDC(HDC DC) {
  if (DC != NullHandle && surface(DC) == nullptr) return NullHandle;
  auto dc = new_surface();
  dc->bitmap = table().Stock().default_bitmap;
  return table().Add(std::move(dc));
}

bool DeleteDC(HDC DC) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return false;
  // Has to come before Erase, which ends the record that dc points to.
  if (!dc->screen) unselect_bitmap(*dc);
  table().Erase(DC);
  return true;
}

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return NullHandle;
  auto* o = table().Find(Object);
  if (o == nullptr) {
    SetLastError(EBADF);
    return NullHandle;
  }
  if (o->kind == okBrush) return ToObject(std::exchange(dc->brush, handle_as<HBRUSH>(Object)));
  // Palettes are turned away here and go through SelectPalette.
  if (o->kind != okBitmap || dc->screen) {
    SetLastError(EINVAL);
    return NullHandle;
  }
  auto* b = static_cast<TBitmapRecord*>(o);
  const auto bitmap = handle_as<HBITMAP>(Object);
  if (bitmap == dc->bitmap) return Object;
  unselect_bitmap(*dc);
  // A bitmap selected into two surfaces has a count of 2; replacing it in one leaves 1 and adds 1
  // to the new bitmap.
  if (!b->stock) ++b->selections;
  return ToObject(std::exchange(dc->bitmap, bitmap));
}

HGDIOBJ GetCurrentObject(HDC DC, uint32_t ObjectType) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return NullHandle;
  switch (ObjectType) {
    case OBJ_BITMAP:
      return dc->screen ? NullHandle : ToObject(dc->bitmap);
    case OBJ_PAL:
      return ToObject(dc->palette);
    case OBJ_BRUSH:
      return ToObject(dc->brush);
    default:
      SetLastError(EINVAL);
      return NullHandle;
  }
}

int32_t GetClipBox(HDC DC, TRect* Rect) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr || Rect == nullptr) return 0;
  const TBitmapRecord* b = target_of(*dc);
  if (b == nullptr) return 0;
  *Rect = TRect{0, 0, b->width, b->height};
  return SIMPLEREGION;
}

TColor SetTextColor(HDC DC, TColor Color) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  // Dropping the top byte means that no color set here can be mistaken for CLR_INVALID; clNone,
  // 0x1FFFFFFF, is stored as white.
  return std::exchange(dc->text, Color & 0xFFFFFF);
}

TColor SetBkColor(HDC DC, TColor Color) {
  TSurfaceRecord* dc = surface(DC);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->bk, Color & 0xFFFFFF);
}

TColor GetTextColor(HDC DC) {
  TSurfaceRecord* dc = surface(DC);
  return dc == nullptr ? CLR_INVALID : dc->text;
}

TColor GetBkColor(HDC DC) {
  TSurfaceRecord* dc = surface(DC);
  return dc == nullptr ? CLR_INVALID : dc->bk;
}

}  // namespace host
