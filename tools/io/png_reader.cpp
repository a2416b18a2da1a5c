/*
 * Recognizes PNG data and decodes it through libpng's simplified API in two steps: the first reads
 * the header, the second the pixels. The size limits are checked between them, before the pixel
 * buffer is allocated.
 */
#include "tools/io/png_reader.h"

#include <png.h>

#include <cstring>

namespace tool {

namespace {

constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Releases what libpng holds for an image on every exit.
struct TPNGImage {
  png_image FImage;
  TPNGImage() {
    // libpng expects a zeroed structure with the version set before reading begins; it also lets
    // the destructor run when the read fails early.
    std::memset(&FImage, 0, sizeof(FImage));
    FImage.version = PNG_IMAGE_VERSION;
  }
  ~TPNGImage() { png_image_free(&FImage); }
  TPNGImage(const TPNGImage&) = delete;
  TPNGImage& operator=(const TPNGImage&) = delete;
};

}  // namespace

bool IsPNG(const std::vector<uint8_t>& Bytes) {
  return Bytes.size() >= sizeof(kPNGSignature) && std::memcmp(Bytes.data(), kPNGSignature, sizeof(kPNGSignature)) == 0;
}

TRGBAImage ReadPNG(const std::string& FileName, const std::vector<uint8_t>& Bytes, int32_t MaxSide, int64_t MaxPixels) {
  TPNGImage png;
  if (png_image_begin_read_from_memory(&png.FImage, Bytes.data(), Bytes.size()) == 0)
    throw TPictureError(FileName + ": unsupported or damaged PNG: " + png.FImage.message);
  const int64_t width = png.FImage.width;
  const int64_t height = png.FImage.height;
  // The sides are tested first, so the 64-bit product is only formed from values that fit in 32
  // signed bits and cannot overflow.
  if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
    throw TPictureError(FileName + ": the picture (" + std::to_string(width) + " x " + std::to_string(height) +
                        ") is too large for a GIF frame");
  // The output format has to be chosen before the finishing call, and its four bytes a pixel match
  // the size of the buffer below.
  png.FImage.format = PNG_FORMAT_RGBA;
  png.FImage.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  TRGBAImage result;
  result.width = int32_t(width);
  result.height = int32_t(height);
  result.pixels.resize(size_t(width) * size_t(height) * 4);
  // A row stride of 0 means rows without padding. No background is needed because alpha is kept,
  // and no color map because the format has none.
  if (png_image_finish_read(&png.FImage, nullptr, result.pixels.data(), 0, nullptr) == 0)
    throw TPictureError(FileName + ": unsupported or damaged PNG: " + png.FImage.message);
  return result;
}

}  // namespace tool
