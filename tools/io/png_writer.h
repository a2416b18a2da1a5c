// Writing plain 8-bit RGBA pixels as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/io/rgba_image.h"

namespace tool {

// The bytes of a PNG file of Image: 8-bit samples of red, green, blue and
// alpha, no interlacing, marked as sRGB. Throws TPictureError naming FileName when the picture
// cannot be encoded.
std::vector<uint8_t> EncodePNG(const std::string& FileName, const TRGBAImage& Image);

}  // namespace tool
