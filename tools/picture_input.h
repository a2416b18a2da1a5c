// gifsmith encode: the BMP, JPEG and PNG inputs, each made ready to become
// a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "tools/encode_settings.h"
#include "tools/io/rgba_image.h"

namespace tool {

// One input made ready for the document: the bitmap to import and, per
// pixel, whether it is to be transparent.
struct TPictureInput {
  host::TBitmap bitmap;
  std::vector<bool> transparent;       // empty when no pixel is
  bool reduced = false;                // the import reduces its colors
  bool palette = false;                // a palette bitmap, whose colors the import keeps
  bool has_transparent_color = false;  // some pixel has the --transparent color
  std::string warning;                 // damage the decoder worked around, in its words
};

// Reads the BMP, JPEG or PNG file FileName, whose content is Bytes, into
// Input: a palette bitmap keeps its colors (unless Settings share one
// palette), any other picture becomes a 24-bit bitmap with its transparent
// pixels matted. A file of another kind, an empty or too large picture and
// damaged data throw.
void LoadPicture(const std::string& FileName, const std::vector<uint8_t>& Bytes, const TEncodeSettings& Settings,
                 TPictureInput& Input);

// The true-color path of LoadPicture, for pixels from elsewhere (the Python
// module's arrays): a mask from alpha below 128 and the transparent color,
// the transparent pixels matted, and a 24-bit bitmap.
void PrepareTrueColor(TRGBAImage& Image, const TEncodeSettings& Settings, TPictureInput& Input);

}  // namespace tool
