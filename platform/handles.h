// Handles of the drawing interface and the host's 32-bit colors.
//
// A handle is a 32-bit value from one handle table. Each kind has a type of
// its own, so that a bitmap does not pass where a palette is expected; the
// calls that take any kind (SelectObject, DeleteObject, GetObject,
// GetObjectType) take HGDIOBJ, which each kind converts to explicitly:
//
//   DeleteObject(ToObject(palette));
//   const HBITMAP old = HandleCast<HBITMAP>(SelectObject(dc, ToObject(bitmap)));
//
// The value 0, NullHandle, means none for every kind.
#pragma once

#include <concepts>
#include <cstdint>

namespace host {

enum class HGDIOBJ : uint32_t {};  // an object of any kind
enum class HDC : uint32_t {};      // a drawing surface (device context)
enum class HBITMAP : uint32_t {};
enum class HPALETTE : uint32_t {};
enum class HBRUSH : uint32_t {};
enum class HICON : uint32_t {};
// A window or a shared-memory section: the host has neither, so the only
// value is NullHandle (GetDC(NullHandle) is the screen).
enum class HANDLE : uint32_t {};

// The kinds of object the handle table holds.
template <typename H>
concept ObjectHandle = std::same_as<H, HDC> || std::same_as<H, HBITMAP> || std::same_as<H, HPALETTE> ||
    std::same_as<H, HBRUSH> || std::same_as<H, HICON>;
// Every handle type.
template <typename H>
concept HandleType = ObjectHandle<H> || std::same_as<H, HGDIOBJ> || std::same_as<H, HANDLE>;

// None: converts to every handle type and equals a handle of none.
struct TNullHandle {
  template <HandleType H>
  constexpr operator H() const {
    return H{};
  }
  template <HandleType H>
  friend constexpr bool operator==(H Handle, TNullHandle) {
    return Handle == H{};
  }
};
inline constexpr TNullHandle NullHandle{};

// A handle as the generic object handle; HandleCast (platform/gdi/handle_table.h)
// is the way back.
template <ObjectHandle H>
constexpr HGDIOBJ ToObject(H Handle) {
  return HGDIOBJ(uint32_t(Handle));
}

// A 32-bit color: red in bits 0-7, green 8-15, blue 16-23. Values with the
// top byte 0x80 are system color references (see ColorToRGB).
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) {
  return TColor(R) | (TColor(G) << 8) | (TColor(B) << 16);
}
inline constexpr uint8_t GetRValue(TColor C) { return uint8_t(C); }
inline constexpr uint8_t GetGValue(TColor C) { return uint8_t(C >> 8); }
inline constexpr uint8_t GetBValue(TColor C) { return uint8_t(C >> 16); }
// What color calls return on failure.
inline constexpr TColor CLR_INVALID = 0xFFFFFFFF;

}  // namespace host
