// The picture of a drawing made twice, over black and over white, on
// canvases of 32-bit pixels (blue, green, red and an unused byte).
#pragma once

#include <cstdint>

namespace tool {

// Writes Width RGBA pixels to Out from a row of each canvas. GIF
// transparency is all or nothing, so a pixel that differs between the two
// is one nothing covered: it is written transparent (all zero); the others
// are opaque in their color. With one canvas (OverBlack and OverWhite the
// same row) every pixel is opaque.
void RowFromCanvases(uint8_t* Out, const uint8_t* OverBlack, const uint8_t* OverWhite, int32_t Width);

}  // namespace tool
