/*
 * Serves handles of any kind by finding the record and branching on its kind tag. The casts are
 * unchecked and depend on that tag matching the record's real type, so a new kind needs its own
 * case in each switch that should support it.
 */
#include "platform/gdi/handle_table.h"

#include <cstring>

#include "platform/gdi/internal/bitmaps.h"
#include "platform/gdi/internal/objects.h"

namespace host {

using namespace internal;

uint32_t GetObjectType(HGDIOBJ Object) {
  const auto* o = table().Find(Object);
  if (o == nullptr) return 0;
  switch (o->kind) {
    case okSurface:
      return static_cast<const TSurfaceRecord*>(o)->screen ? OBJ_DC : OBJ_MEMDC;
    case okBitmap:
      return OBJ_BITMAP;
    case okPalette:
      return OBJ_PAL;
    case okBrush:
      return OBJ_BRUSH;
    case okIcon:
      return OBJ_ICON;
  }
  return 0;
}

bool DeleteObject(HGDIOBJ Object) {
  auto* o = table().Find(Object);
  // Surfaces and icons have release calls of their own and are treated here like unknown handles.
  if (o == nullptr || o->kind == okSurface || o->kind == okIcon) {
    SetLastError(EBADF);
    return false;
  }
  // Tested before the selection count, so a stock bitmap gives true even while it is selected.
  if (o->stock) return true;
  if (o->kind == okBitmap) {
    const auto* b = static_cast<const TBitmapRecord*>(o);
    // A selected bitmap is still in use by a surface, and an owned one belongs to an icon whose
    // record would be left with a dead handle.
    if (b->selections != 0 || b->owner != NullHandle) {
      SetLastError(EINVAL);
      return false;
    }
  }
  table().Erase(Object);
  return true;
}

int32_t GetObject(HGDIOBJ Object, int32_t Size, void* Buffer) {
  auto* o = table().Find(Object);
  if (o == nullptr) {
    SetLastError(EBADF);
    return 0;
  }
  switch (o->kind) {
    case okPalette: {
      if (Buffer == nullptr) return 2;
      if (Size < 2) return 0;
      const auto count = uint16_t(static_cast<const TPaletteRecord*>(o)->entries.size());
      std::memcpy(Buffer, &count, 2);
      return 2;
    }
    case okBrush: {
      if (Buffer == nullptr) return int32_t(sizeof(LOGBRUSH));
      if (Size < int32_t(sizeof(LOGBRUSH))) return 0;
      const auto* b = static_cast<const TBrushRecord*>(o);
      LOGBRUSH lb{b->style, b->color, 0};
      std::memcpy(Buffer, &lb, sizeof lb);
      return int32_t(sizeof lb);
    }
    case okBitmap:
      return describe(*static_cast<TBitmapRecord*>(o), Size, Buffer);
    default:
      SetLastError(EINVAL);
      return 0;
  }
}

}  // namespace host
