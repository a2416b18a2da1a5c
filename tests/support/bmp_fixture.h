// Patterned host bitmaps and hand-made BMP files for the tests of the host
// bitmap and the BMP codec.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"

namespace gif_test {

// A bitmap of Format whose rows hold a byte pattern (valid pixel values).
std::unique_ptr<host::TBitmap> Pattern(host::TPixelFormat Format, int32_t Width, int32_t Height);
// The bytes of every row that hold pixels, top row first.
std::vector<uint8_t> Rows(host::TBitmap& Bitmap);
// The BMP the bitmap saves.
std::vector<uint8_t> Saved(host::TBitmap& Bitmap);
// Loads Bytes through a memory stream, or through a stream whose block the
// bitmap may take over.
void Load(host::TBitmap& Bitmap, const std::vector<uint8_t>& Bytes);
void LoadFromBlock(host::TBitmap& Bitmap, const std::vector<uint8_t>& Bytes);
std::vector<host::PALETTEENTRY> Entries(host::HPALETTE Palette);

void Put16(std::vector<uint8_t>& Bytes, uint32_t Value);
void Put32(std::vector<uint8_t>& Bytes, uint32_t Value);
// A BMP file with a 40-byte header; Extra (masks, colors) goes between the
// header and the pixels.
std::vector<uint8_t> Bmp(int32_t Width, int32_t Height, int Bits, uint32_t Compression,
                         const std::vector<uint8_t>& Extra, const std::vector<uint8_t>& Pixels, uint32_t ClrUsed = 0);

}  // namespace gif_test
