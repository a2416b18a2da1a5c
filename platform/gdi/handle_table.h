// The handle table: every surface, bitmap, palette, brush and icon lives in
// it under a 32-bit handle until DeleteObject (DeleteDC for memory surfaces,
// ReleaseDC for screen surfaces, DestroyIcon for icons). Stock objects are
// never deleted. A call on an unknown handle fails (0, false, NullHandle or
// CLR_INVALID) and sets the last error. Here are the calls that take an
// object of any kind.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace host {

inline constexpr uint32_t OBJ_BRUSH = 2;
inline constexpr uint32_t OBJ_DC = 3;
inline constexpr uint32_t OBJ_PAL = 5;
inline constexpr uint32_t OBJ_BITMAP = 7;
inline constexpr uint32_t OBJ_MEMDC = 10;
inline constexpr uint32_t OBJ_ICON = 100;

// The kind of object behind a handle; 0 for none or an unknown handle.
uint32_t GetObjectType(HGDIOBJ Object);

// Deletes a bitmap, palette or brush. Stock objects are left alone (true);
// an object selected into a surface is not deleted (false).
bool DeleteObject(HGDIOBJ Object);

// Bitmaps: size, bits per pixel, pixel pointer (sections only), header; for a
// palette a 16-bit entry count; for a brush a LOGBRUSH. Returns the bytes
// written, or the bytes needed when Buffer is nullptr; 0 on failure.
int32_t GetObject(HGDIOBJ Object, int32_t Size, void* Buffer);

// The generic handle back as a handle of kind H, checked against the table:
// NullHandle when Object is none or not an object of that kind. Whoever owned
// the object still does.
template <ObjectHandle H>
H HandleCast(HGDIOBJ Object) {
  const uint32_t type = GetObjectType(Object);
  bool matches = false;
  if constexpr (std::same_as<H, HDC>) matches = type == OBJ_DC || type == OBJ_MEMDC;
  if constexpr (std::same_as<H, HBITMAP>) matches = type == OBJ_BITMAP;
  if constexpr (std::same_as<H, HPALETTE>) matches = type == OBJ_PAL;
  if constexpr (std::same_as<H, HBRUSH>) matches = type == OBJ_BRUSH;
  if constexpr (std::same_as<H, HICON>) matches = type == OBJ_ICON;
  return matches ? H(uint32_t(Object)) : NullHandle;
}

}  // namespace host
