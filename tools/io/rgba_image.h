// The pictures the PNG and JPEG code reads and writes, and its error.
#pragma once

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

// A picture that cannot be read or written; the message names its file.
class TPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tool
