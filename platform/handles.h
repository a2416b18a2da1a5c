// Handles of the drawing interface: 32-bit values from one handle table;
// 0 means none.
#pragma once

#include <cstdint>

namespace host {

using HANDLE = uint32_t;
using HGDIOBJ = uint32_t;
using HDC = uint32_t;
using HBITMAP = uint32_t;
using HPALETTE = uint32_t;
using HBRUSH = uint32_t;
using HICON = uint32_t;

// A 32-bit color: red in bits 0-7, green 8-15, blue 16-23. Values with the
// top byte 0x80 are system color references (see ColorToRGB).
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

}  // namespace host
