// Reading the PNG files the tool writes, for the tool's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/io/png_reader.h"

namespace gif_test {

// A picture as the tool holds it: 8-bit red, green, blue and alpha, rows
// top to bottom.
using TRGBAPicture = tool::TRGBAImage;

// The pixel at (X, Y) as 0xAABBGGRR.
uint32_t PixelAt(const TRGBAPicture& Picture, int32_t X, int32_t Y);

// The picture of a PNG file in any of its formats, converted to 8-bit
// RGBA; none when the file cannot be read or decoded.
std::optional<TRGBAPicture> ReadPNGFile(const std::string& Path);

// A color with alpha, as PixelAt gives it.
constexpr uint32_t RGBA(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t Alpha = 255) {
  return uint32_t(Red) | (uint32_t(Green) << 8) | (uint32_t(Blue) << 16) | (uint32_t(Alpha) << 24);
}
inline constexpr uint32_t kClearRGBA = 0;
inline constexpr uint32_t kRedRGBA = RGBA(255, 0, 0);
inline constexpr uint32_t kGreenRGBA = RGBA(0, 255, 0);
inline constexpr uint32_t kBlueRGBA = RGBA(0, 0, 255);
inline constexpr uint32_t kWhiteRGBA = RGBA(255, 255, 255);

// The pixels of a picture as PixelAt gives them, row after row.
std::vector<uint32_t> PicturePixels(const TRGBAPicture& Picture);

}  // namespace gif_test
