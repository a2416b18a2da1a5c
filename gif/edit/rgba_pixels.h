// A picture as the editing functions pass it around: 32-bit pixels row after
// row, red, green, blue and alpha bytes in memory order (the frame
// composer's poRGBA), so that 0 is fully transparent.
#pragma once

#include <cstdint>
#include <vector>

namespace gif {

using TRGBAPixels = std::vector<uint32_t>;

}  // namespace gif
