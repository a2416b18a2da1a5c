/*
 * Turns the bytes of a picture file into a bitmap and a transparency mask for encoding.
 * LoadPicture tells the formats apart by content. PNG and JPEG pixels go through PrepareTrueColor,
 * which builds the mask, mattes the hidden pixels and writes a 24-bit bitmap; a BMP with a palette
 * can keep its bitmap as it is, and other BMPs are converted to RGBA and take the same path. The
 * mask is built before the matting, since matting overwrites the colors it is derived from.
 */
#include "tools/picture_input.h"

#include <algorithm>
#include <array>

#include "gif/format/settings.h"
#include "platform/classes.h"
#include "tools/io/jpeg_reader.h"
#include "tools/io/png_reader.h"
#include "tools/subcommand.h"

namespace tool {

namespace {

// Transparent pixels take the color of their nearest opaque neighbour on
// the left (on the right at the start of a row; the row above for a row
// without opaque pixels), so that they bring no colors of their own into
// the color table and no strange errors into the dithering.
void matte(TRGBAImage& Image, const std::vector<bool>& Transparent) {
  const size_t width = size_t(Image.width);
  const auto first_opaque = std::find(Transparent.begin(), Transparent.end(), false);
  // The first opaque pixel of the whole picture, or black if there is none. It takes effect only
  // in a top row without opaque pixels, as later rows of that kind copy the row above.
  std::array<uint8_t, 3> fallback = {0, 0, 0};
  if (first_opaque != Transparent.end()) {
    const uint8_t* p = &Image.pixels[size_t(first_opaque - Transparent.begin()) * 4];
    fallback = {p[0], p[1], p[2]};
  }
  for (size_t y = 0; y < size_t(Image.height); ++y) {
    uint8_t* row = &Image.pixels[y * width * 4];
    const auto begin = Transparent.begin() + std::ptrdiff_t(y * width);
    const auto opaque = std::find(begin, begin + std::ptrdiff_t(width), false);
    std::array<uint8_t, 3> color = fallback;
    if (opaque != begin + std::ptrdiff_t(width)) {
      const uint8_t* p = row + size_t(opaque - begin) * 4;
      color = {p[0], p[1], p[2]};
    } else if (y > 0) {
      // The row above is already matted, so a run of fully transparent rows repeats the last
      // colors downwards.
      std::copy_n(row - width * 4, width * 4, row);
      continue;
    }
    // Color starts as the row's first opaque pixel and then follows each opaque one. With T for
    // transparent, the row T T R T G becomes R R R R G.
    for (size_t x = 0; x < width; ++x) {
      uint8_t* p = row + x * 4;
      if (begin[std::ptrdiff_t(x)])
        std::copy(color.begin(), color.end(), p);
      else
        color = {p[0], p[1], p[2]};
    }
  }
}

}  // namespace

void PrepareTrueColor(TRGBAImage& Image, const TEncodeSettings& Settings, TPictureInput& Input) {
  const size_t count = size_t(Image.width) * size_t(Image.height);
  std::vector<bool> transparent(count);
  bool any = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &Image.pixels[i * 4];
    const bool keyed = Settings.transparent && host::RGB(p[0], p[1], p[2]) == *Settings.transparent;
    Input.has_transparent_color = Input.has_transparent_color || keyed;
    // Alpha is cut at the middle, as a GIF pixel is either shown or not: 127 becomes transparent,
    // 128 opaque. A pixel of the key color is transparent whatever its alpha.
    const bool clear = p[3] < 128 || keyed;
    transparent[i] = clear;
    any = any || clear;
  }
  // The mask is handed over only when some pixel is set; otherwise it stays empty, which readers
  // take as no transparency.
  if (any) {
    matte(Image, transparent);
    Input.transparent = std::move(transparent);
  }
  Input.bitmap.SetPixelFormat(host::pf24bit);
  Input.bitmap.SetSize(Image.width, Image.height);
  for (int32_t y = 0; y < Image.height; ++y) {
    auto* row = static_cast<uint8_t*>(Input.bitmap.ScanLine(y));
    const uint8_t* p = &Image.pixels[size_t(y) * size_t(Image.width) * 4];
    for (int32_t x = 0; x < Image.width; ++x, p += 4, row += 3) {
      // The source holds red, green, blue, alpha and the 24-bit bitmap blue, green, red, so the
      // outer two channels swap and alpha is left out.
      row[0] = p[2];
      row[1] = p[1];
      row[2] = p[0];
    }
  }
  Input.reduced = Settings.reduction != gif::rmNone;
}

namespace {

// The RGBA pixels of a host bitmap, opaque.
TRGBAImage rgba_of(host::TBitmap& Bitmap) {
  // Converts a copy, because the caller's palette bitmap must keep its format and colors for the
  // import.
  host::TBitmap copy;
  copy.Assign(&Bitmap);
  copy.SetPixelFormat(host::pf24bit);
  TRGBAImage image;
  image.width = copy.GetWidth();
  image.height = copy.GetHeight();
  image.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
  uint8_t* out = image.pixels.data();
  for (int32_t y = 0; y < image.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(copy.ScanLine(y));
    for (int32_t x = 0; x < image.width; ++x, row += 3, out += 4) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
      out[3] = 255;
    }
  }
  return image;
}

}  // namespace

void LoadPicture(const std::string& FileName, const std::vector<uint8_t>& Bytes, const TEncodeSettings& Settings,
                 TPictureInput& Input) {
  // The parameters are 64-bit so that the product cannot overflow: 65535 x 65535 is 4,294,836,225,
  // beyond a signed 32-bit value.
  const auto check_size = [&](int64_t Width, int64_t Height) {
    if (Width == 0 || Height == 0) throw TToolError(FileName + ": the picture is empty");
    if (Width > 65535 || Height > 65535 || Width * Height > gif::GIFMaximumImagePixels)
      throw TToolError(FileName + ": the picture (" + std::to_string(Width) + " x " + std::to_string(Height) +
                       ") is too large for a GIF frame");
  };
  if (IsPNG(Bytes) || IsJPEG(Bytes)) {
    TRGBAImage image = IsPNG(Bytes) ? ReadPNG(FileName, Bytes, 65535, gif::GIFMaximumImagePixels)
                                    : ReadJPEG(FileName, Bytes, 65535, gif::GIFMaximumImagePixels, Input.warning);
    check_size(image.width, image.height);
    PrepareTrueColor(image, Settings, Input);
    return;
  }
  // The length is tested first, so the two signature bytes are read only if they exist.
  if (Bytes.size() < 2 || Bytes[0] != 'B' || Bytes[1] != 'M')
    throw TToolError(FileName + ": not a BMP, JPEG or PNG file");
  try {
    host::TMemoryStream stream(Bytes);
    Input.bitmap.LoadFromStream(stream);
  } catch (const host::Exception& e) {
    throw TToolError(FileName + ": " + e.Message);
  }
  check_size(Input.bitmap.GetWidth(), Input.bitmap.GetHeight());
  const host::TPixelFormat format = Input.bitmap.GetPixelFormat();
  if (!Settings.global_palette && (format == host::pf1bit || format == host::pf4bit || format == host::pf8bit)) {
    // Palette bitmaps keep their own colors (unless they share the global
    // one); only the transparent color needs their pixels as colors.
    Input.palette = true;
    // Without a transparent color there is nothing to look for, and the bitmap is ready as loaded.
    if (!Settings.transparent) return;
    const TRGBAImage image = rgba_of(Input.bitmap);
    std::vector<bool> transparent(size_t(image.width) * size_t(image.height));
    bool any = false;
    for (size_t i = 0; i < transparent.size(); ++i) {
      const uint8_t* p = &image.pixels[i * 4];
      transparent[i] = host::RGB(p[0], p[1], p[2]) == *Settings.transparent;
      any = any || transparent[i];
    }
    Input.has_transparent_color = any;
    if (any) Input.transparent = std::move(transparent);
    return;
  }
  TRGBAImage image = rgba_of(Input.bitmap);
  // The pixels are already copied out, so the bitmap can be emptied before PrepareTrueColor fills
  // it again. Their alpha is 255 throughout, so here only the key color can make a pixel
  // transparent.
  Input.bitmap.Assign(nullptr);
  PrepareTrueColor(image, Settings, Input);
}

}  // namespace tool
