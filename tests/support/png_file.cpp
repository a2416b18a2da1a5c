/*
 * Decodes PNG files with libpng's simplified API and gives access to the pixels as packed 32-bit
 * values.
 */
#include "support/png_file.h"

#include <png.h>

#include <cstring>

namespace gif_test {

uint32_t PixelAt(const TRGBAPicture& Picture, int32_t X, int32_t Y) {
  // Four bytes a pixel without row padding: in a picture 10 wide, pixel (2, 1) starts at byte (10
  // + 2) * 4 = 48.
  const uint8_t* p = Picture.pixels.data() + (size_t(Y) * size_t(Picture.width) + size_t(X)) * 4;
  return RGBA(p[0], p[1], p[2], p[3]);
}

std::vector<uint32_t> PicturePixels(const TRGBAPicture& Picture) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < Picture.height; ++y)
    for (int32_t x = 0; x < Picture.width; ++x) pixels.push_back(PixelAt(Picture, x, y));
  return pixels;
}

std::optional<TRGBAPicture> ReadPNGFile(const std::string& Path) {
  png_image png;
  // libpng expects a zeroed structure with the version set before reading begins.
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, Path.c_str()) == 0) return std::nullopt;
  png.format = PNG_FORMAT_RGBA;
  TRGBAPicture picture;
  picture.width = int32_t(png.width);
  picture.height = int32_t(png.height);
  picture.pixels.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  return picture;
}

}  // namespace gif_test
