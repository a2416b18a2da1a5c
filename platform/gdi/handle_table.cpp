/*
 * Serves handles whose kind the caller may not know: each call finds the object in the table and
 * acts on the kind stored in it. Surfaces and icons are refused by DeleteObject because they have
 * release calls of their own, and bitmap queries are passed on to describe.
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
    case Kind::Surface:
      return static_cast<const Surface*>(o)->screen ? OBJ_DC : OBJ_MEMDC;
    case Kind::Bitmap:
      return OBJ_BITMAP;
    case Kind::Palette:
      return OBJ_PAL;
    case Kind::Brush:
      return OBJ_BRUSH;
    case Kind::Icon:
      return OBJ_ICON;
  }
  return 0;
}

bool DeleteObject(HGDIOBJ Object) {
  auto* o = table().Find(Object);
  if (o == nullptr || o->kind == Kind::Surface || o->kind == Kind::Icon) {
    SetLastError(EBADF);
    return false;
  }
  // Reports success without erasing, so callers may delete a stock object like one of their own.
  if (o->stock) return true;
  if (o->kind == Kind::Bitmap) {
    const auto* b = static_cast<const Bitmap*>(o);
    // Erasing would leave a surface or an icon with a dead handle. CreateIconIndirect sets owner
    // on its two copies, and DestroyIcon is what removes them.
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
    case Kind::Palette: {
      // A null buffer asks for the size needed, so Size is not looked at.
      if (Buffer == nullptr) return 2;
      if (Size < 2) return 0;
      const auto count = uint16_t(static_cast<const Palette*>(o)->entries.size());
      std::memcpy(Buffer, &count, 2);
      return 2;
    }
    case Kind::Brush: {
      if (Buffer == nullptr) return int32_t(sizeof(LOGBRUSH));
      if (Size < int32_t(sizeof(LOGBRUSH))) return 0;
      const auto* b = static_cast<const Brush*>(o);
      LOGBRUSH lb{b->style, b->color, 0};
      std::memcpy(Buffer, &lb, sizeof lb);
      return int32_t(sizeof lb);
    }
    case Kind::Bitmap:
      return describe(*static_cast<Bitmap*>(o), Size, Buffer);
    default:
      SetLastError(EINVAL);
      return 0;
  }
}

}  // namespace host
