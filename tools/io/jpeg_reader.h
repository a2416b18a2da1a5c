// Reading JPEG files into plain 8-bit RGBA pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/io/rgba_image.h"

namespace tool {

// True when Bytes begin with a JPEG start-of-image marker.
bool IsJPEG(const std::vector<uint8_t>& Bytes);

// Decodes the image of a JPEG file held in Bytes into opaque pixels: color
// (YCbCr or RGB) and grayscale files as they are, CMYK and YCCK files
// converted to RGB (their values inverted, as Adobe writes them, when the
// file has an Adobe marker; as plain ink amounts otherwise). A picture wider
// or higher than MaxSide or of more than MaxPixels pixels is refused before
// its pixels are decoded. Damage the decoder works around (data cut short,
// a broken marker inside the data) leaves the first such problem, in the
// decoder's words, in Warning (empty otherwise); damage it cannot get past
// throws TPictureError naming FileName.
TRGBAImage ReadJPEG(const std::string& FileName, const std::vector<uint8_t>& Bytes, int32_t MaxSide, int64_t MaxPixels,
                    std::string& Warning);

}  // namespace tool
