// The raster copy between two bitmap records: one general routine for every
// ternary raster code, with stretching, mirroring, clipping, a mask and the
// conversion of pixels into the destination's format. Internal to the
// drawing interface.
#pragma once

#include <cstdint>

#include "platform/gdi/internal/objects.h"

namespace host::internal {

// Whether a ternary raster code (bits 16-23 of a code) reads the source.
bool uses_source(unsigned Code);

// One raster copy; none of the records is owned.
struct TBlit {
  TBitmapRecord* dst = nullptr;
  TColor dst_text = clBlack;
  TColor dst_bk = clWhite;
  const TBrushRecord* brush = nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0;
  const TBitmapRecord* src = nullptr;
  TColor src_bk = clWhite;
  int32_t sx = 0, sy = 0, sw = 0, sh = 0;
  const TBitmapRecord* mask = nullptr;
  int32_t mx = 0, my = 0;
  uint32_t rop = 0;  // the four-operand code; bits 16-23 alone without a mask

  // False (last error set) for coordinates out of range, a missing source or
  // a mask that does not cover the copy.
  bool Run();
};

}  // namespace host::internal
