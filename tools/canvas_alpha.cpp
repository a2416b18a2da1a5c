/*
 * Finds a row's alpha by comparing it drawn over black and over white: pixels equal in both become
 * opaque, others all zero.
 */
#include "tools/canvas_alpha.h"

namespace tool {

void RowFromCanvases(uint8_t* Out, const uint8_t* OverBlack, const uint8_t* OverWhite, int32_t Width) {
  const uint8_t* a = OverBlack;
  const uint8_t* b = OverWhite;
  for (int32_t x = 0; x < Width; ++x, a += 4, b += 4, Out += 4) {
    const bool covered = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    // Bytes 0 and 2 swap places: 10, 20, 30 comes out as 30, 20, 10.
    Out[0] = covered ? a[2] : 0;
    Out[1] = covered ? a[1] : 0;
    Out[2] = covered ? a[0] : 0;
    Out[3] = covered ? 255 : 0;
  }
}

}  // namespace tool
