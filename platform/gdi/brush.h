// Brushes: a solid color (or nothing) that pattern raster codes and FillRect
// paint with.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace host {

inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;

struct LOGBRUSH {
  uint32_t lbStyle = BS_SOLID;
  TColor lbColor = 0;
  uint32_t lbHatch = 0;
};

// Each makes a brush owned by the caller (DeleteObject), or NullHandle on
// failure.
HBRUSH CreateSolidBrush(TColor Color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush);

}  // namespace host
