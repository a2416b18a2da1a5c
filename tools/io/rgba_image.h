// The pictures the PNG and JPEG code reads and writes, and its error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tool {

// A picture of four bytes a pixel (red, green, blue, alpha), rows from top
// to bottom without padding.
struct TRGBAImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

// Gives the pixels of alpha 0 the opaque color Rgb (red in bits 0 to 7,
// green in 8 to 15, blue in 16 to 23).
inline void FillUncovered(TRGBAImage& Picture, uint32_t Rgb) {
  for (size_t i = 0; i < Picture.pixels.size(); i += 4) {
    if (Picture.pixels[i + 3] != 0) continue;
    Picture.pixels[i] = uint8_t(Rgb & 0xFF);
    Picture.pixels[i + 1] = uint8_t((Rgb >> 8) & 0xFF);
    Picture.pixels[i + 2] = uint8_t((Rgb >> 16) & 0xFF);
    Picture.pixels[i + 3] = 255;
  }
}

// A picture that cannot be read or written; the message names its file.
class TPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tool
