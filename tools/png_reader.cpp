/*
 * Recognizes PNG data by its signature and decodes it with libpng's simplified interface. Decoding
 * takes two steps: the header gives the size, which is checked against the limits, and only then
 * is the pixel buffer allocated and filled. The libpng state sits in a wrapper, so an exception
 * between the steps releases it too.
 */
#include "tools/png_reader.h"

#include <png.h>

#include <cstring>

#include "tools/subcommand.h"

namespace tool {

namespace {

constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Releases what libpng holds for an image on every exit.
struct TPNGImage {
  png_image Image;
  TPNGImage() {
    std::memset(&Image, 0, sizeof(Image));
    Image.version = PNG_IMAGE_VERSION;
  }
  ~TPNGImage() { png_image_free(&Image); }
  TPNGImage(const TPNGImage&) = delete;
  TPNGImage& operator=(const TPNGImage&) = delete;
};

}  // namespace

bool IsPNG(const std::vector<uint8_t>& Bytes) {
  // The size is tested first so that memcmp does not read past shorter data.
  return Bytes.size() >= sizeof(png_signature) && std::memcmp(Bytes.data(), png_signature, sizeof(png_signature)) == 0;
}

TRGBAImage ReadPNG(const std::string& FileName, const std::vector<uint8_t>& Bytes, int32_t MaxSide, int64_t MaxPixels) {
  TPNGImage png;
  if (png_image_begin_read_from_memory(&png.Image, Bytes.data(), Bytes.size()) == 0)
    throw ToolError(FileName + ": unsupported or damaged PNG: " + png.Image.message);
  const int64_t width = png.Image.width;
  const int64_t height = png.Image.height;
  // The 64-bit product cannot overflow, and the side limit makes the later casts to int32_t fit.
  if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
    throw ToolError(FileName + ": the picture (" + std::to_string(width) + " x " + std::to_string(height) +
                    ") is too large for a GIF frame");
  // Set after the first call, which stores the file's own format here.
  png.Image.format = PNG_FORMAT_RGBA;
  png.Image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  TRGBAImage result;
  result.Width = int32_t(width);
  result.Height = int32_t(height);
  result.Pixels.resize(size_t(width) * size_t(height) * 4);
  if (png_image_finish_read(&png.Image, nullptr, result.Pixels.data(), 0, nullptr) == 0)
    throw ToolError(FileName + ": unsupported or damaged PNG: " + png.Image.message);
  return result;
}

}  // namespace tool
