// Stock objects: the brushes, the default palette and a surface's first
// bitmap, made once and never deleted.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace host {

inline constexpr int32_t WHITE_BRUSH = 0;
inline constexpr int32_t LTGRAY_BRUSH = 1;
inline constexpr int32_t GRAY_BRUSH = 2;
inline constexpr int32_t DKGRAY_BRUSH = 3;
inline constexpr int32_t BLACK_BRUSH = 4;
inline constexpr int32_t NULL_BRUSH = 5;
// The 20 standard system colors.
inline constexpr int32_t DEFAULT_PALETTE = 15;
// A stock brush or the default palette (HandleCast gives it its kind);
// NullHandle for another index. DeleteObject leaves stock objects alone.
HGDIOBJ GetStockObject(int32_t Index);

}  // namespace host
