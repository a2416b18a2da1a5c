// Resampling a picture of RGBA pixels to another size the way a photograph
// is scaled: in linear light, with alpha premultiplied, by the area each
// new pixel covers where a side shrinks and by the Mitchell-Netravali cubic
// where it grows. For pictures with on-or-off transparency, such as a
// GIF frame as it shows, the result is thresholded back to it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tool {

// A picture's pixels, row after row: red, green, blue and alpha bytes in
// memory order, so that 0 is fully transparent.
using TRGBAPixels = std::vector<uint32_t>;

// Pixels (Width x Height, both at least 1) resampled to NewWidth x
// NewHeight (both at least 1). Every pixel of the result is opaque (alpha
// 255, its color unpremultiplied) where the resampled alpha is at least one
// half, and 0 elsewhere.
TRGBAPixels ResamplePicture(std::span<const uint32_t> Pixels, int32_t Width, int32_t Height, int32_t NewWidth,
                            int32_t NewHeight);

}  // namespace tool
