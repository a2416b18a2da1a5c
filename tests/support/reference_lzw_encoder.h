// A literal LZW encoder for tests: the dictionary in the library's
// THashTable, one lookup per pixel, codes packed one bit at a time and cut
// into sub-blocks here, step by step as the encoder is meant to behave. The
// fast encoder must match it byte for byte.
#pragma once

#include <cstdint>

#include "support/gif_builder.h"

namespace gif_test {

// The image data block (code size byte, sub-blocks, terminator) of Width x
// Height pixels, in interlace order when Interlace. Every pixel must be
// below MaxColor.
TBytes ReferenceCompressLZW(int32_t BitsPerPixel, int32_t Width, int32_t Height, bool Interlace, const uint8_t* Pixels,
                            int32_t MaxColor);

}  // namespace gif_test
