// Resampling a picture of RGBA pixels to another size the way a photograph
// is scaled: in linear light, with alpha premultiplied, by the area each
// new pixel covers where a side shrinks and by the Mitchell-Netravali cubic
// where it grows. For pictures with on-or-off transparency, such as a
// GIF frame as it shows, the result is thresholded back to it.
#pragma once

#include <cstdint>
#include <span>

#include "gif/edit/rgba_pixels.h"

namespace gif {

// Pixels (Width x Height) resampled to NewWidth x NewHeight. Every pixel of
// the result is opaque (alpha 255, its color unpremultiplied) where the
// resampled alpha is at least one half, and 0 elsewhere. Throws
// GIFException sBadDimension when a side is below 1 or Pixels does not hold
// Width x Height pixels.
TRGBAPixels ResamplePicture(std::span<const uint32_t> Pixels, int32_t Width, int32_t Height, int32_t NewWidth,
                            int32_t NewHeight);

}  // namespace gif
