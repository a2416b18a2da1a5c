// Reading PNG files into plain 8-bit RGBA pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/io/rgba_image.h"

namespace tool {

// True when Bytes begin with the PNG signature.
bool IsPNG(const std::vector<uint8_t>& Bytes);

// Decodes the image of a PNG file held in Bytes: every bit depth and color
// type, transparency from an alpha channel or a tRNS chunk, colors converted
// to sRGB (16-bit samples without gamma information count as sRGB). A
// picture wider or higher than MaxSide or of more than MaxPixels pixels is
// refused before its pixels are decoded. Damaged or unsupported data throws
// TPictureError naming FileName.
TRGBAImage ReadPNG(const std::string& FileName, const std::vector<uint8_t>& Bytes, int32_t MaxSide, int64_t MaxPixels);

}  // namespace tool
