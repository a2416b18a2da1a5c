// Color reduction: any host bitmap to a new 8-bit bitmap whose color table
// is the target palette of the chosen reduction, dithered with the chosen
// engine.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/format/types.h"
#include "platform/bitmap.h"

namespace gif {

// Returns a new bitmap owned by the caller. rmNone gives a 24-bit copy and
// leaves Bitmap alone; every other reduction converts Bitmap in place to
// 24 bits first. rmQuantize and rmQuantizeWindows ask the octree for
// 2^ReductionBits colors (ReductionBits limited to 0..8; rmQuantizeWindows
// then keeps at most 236 after the 20 default colors); rmPalette copies
// CustomPalette, which stays the caller's. A palette without entries, or a
// dither mode outside the enumeration, gives an empty bitmap.
std::unique_ptr<host::TBitmap> ReduceColors(host::TBitmap& Bitmap, TColorReduction ColorReduction,
                                            TDitherMode DitherMode, int32_t ReductionBits,
                                            host::HPALETTE CustomPalette);

}  // namespace gif
