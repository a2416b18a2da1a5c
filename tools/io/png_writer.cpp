#include "tools/io/png_writer.h"

#include <png.h>

#include <cstring>

namespace tool {

std::vector<uint8_t> EncodePNG(const std::string& FileName, const TRGBAImage& Image) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(Image.width);
  png.height = png_uint_32(Image.height);
  png.format = PNG_FORMAT_RGBA;
  // The first call measures, the second writes; each frees what libpng
  // holds before it returns.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, Image.pixels.data(), 0, nullptr) == 0)
    throw TPictureError(FileName + ": cannot encode the PNG: " + png.message);
  std::vector<uint8_t> bytes(size);
  if (png_image_write_to_memory(&png, bytes.data(), &size, 0, Image.pixels.data(), 0, nullptr) == 0)
    throw TPictureError(FileName + ": cannot encode the PNG: " + png.message);
  bytes.resize(size);
  return bytes;
}

}  // namespace tool
