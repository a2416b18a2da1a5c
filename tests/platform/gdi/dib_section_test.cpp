// Bitmaps: monochrome rows, what GetObject tells, color tables and sections
// made from a block of rows.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/gdi_surface.h"

namespace host {
namespace {

using gif_test::TDibSurface;

TEST(Bitmaps, MonochromeRowsArePaddedTo16Bits) {
  // Width 9: two bytes a row; pixel 8 is the top bit of the second byte.
  const uint8_t bits[] = {0x80, 0x80, 0x00, 0x00, 0x01, 0x00};
  // The top bit is the leftmost pixel and a set bit is white. Row 0 is 0x80 0x80, so pixels 0 and
  // 8 are white; row 2 starts with 0x01, which is pixel 7.
  TDibSurface mono(CreateBitmap(9, 3, 1, 1, bits));
  EXPECT_EQ(mono.At(0, 0), clWhite);
  EXPECT_EQ(mono.At(8, 0), clWhite);
  EXPECT_EQ(mono.At(7, 0), clBlack);
  EXPECT_EQ(mono.At(7, 2), clWhite);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), NullHandle);
}

TEST(Bitmaps, GetObjectDescribesSectionsDeviceBitmapsAndPalettes) {
  TDibSurface dib(5, 3, 24);
  DIBSECTION ds;
  ASSERT_EQ(GetObject(ToObject(dib.bitmap), sizeof ds, &ds), int32_t(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  // Five pixels of 3 bytes make 15, rounded up to a multiple of 4.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
  EXPECT_EQ(ds.dsBm.bmBits, dib.bits);
  EXPECT_EQ(ds.dsBmih.biSize, 40u);

  const TOwnedBitmap ddb(CreateCompatibleBitmap(NullHandle, 2, 2));
  // Clears what the section left behind, so that the zero biSize below proves that only the BITMAP
  // part was written for a device bitmap.
  std::memset(static_cast<void*>(&ds), 0, sizeof ds);
  EXPECT_EQ(GetObject(ToObject(ddb.Get()), sizeof ds, &ds), int32_t(sizeof(BITMAP)));
  EXPECT_EQ(ds.dsBm.bmBits, nullptr);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(ds.dsBmih.biSize, 0u);

  // For a palette GetObject writes just a 16-bit entry count, even when 4 bytes are offered.
  // Starting from zero keeps the upper half of this variable clean for the comparison.
  uint32_t count = 0;
  EXPECT_EQ(GetObject(GetStockObject(DEFAULT_PALETTE), 4, &count), 2);
  EXPECT_EQ(count, 20u);
  EXPECT_EQ(GetObject(HGDIOBJ{0x7FFFFFF0}, 4, &count), 0);
}

TEST(Bitmaps, SectionsKeepTheirColorTable) {
  const std::vector<RGBQUAD> colors = {{1, 2, 3, 9}, {4, 5, 6, 9}};
  TDibSurface dib(8, 1, 8, colors);
  RGBQUAD got[256];
  ASSERT_EQ(GetDIBColorTable(dib.dc, 0, 256, got), 2u);
  // RGBQUAD stores blue, green, red, so {4, 5, 6, 9} has red 6; the reserved 9 comes back as 0.
  EXPECT_EQ(got[1].rgbRed, 6);
  EXPECT_EQ(got[1].rgbReserved, 0);
  // Pixels without an entry read as black.
  static_cast<uint8_t*>(dib.bits)[0] = 7;
  EXPECT_EQ(dib.At(0, 0), clBlack);
  // Pixel 1 still holds index 0, whose entry {1, 2, 3} is blue 1, green 2, red 3.
  EXPECT_EQ(dib.At(1, 0), RGB(3, 2, 1));
}

TEST(Bitmaps, SectionsFromBitsTakeTheBlockOverWithRowsTopDown) {
  // 8-bit, 2 x 3, rows of 4 bytes behind a 5-byte prefix; row values 1, 2, 3
  // in stored order.
  BITMAPINFO info;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biBitCount = 8;
  info.bmiHeader.biClrUsed = 4;
  info.bmiColors[1] = {10, 20, 30, 0};
  // A positive height means the rows are stored bottom-up, a negative one top-down; both must end
  // up top-down in memory.
  for (const int32_t height : {3, -3}) {
    SCOPED_TRACE(height);
    info.bmiHeader.biHeight = height;
    std::vector<uint8_t> bits = {9, 9, 9, 9, 9, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0, 9};
    // Taken before the call, because the vector is emptied by it. The section must use this same
    // memory, with the rows moved to its front over the 5-byte prefix.
    const uint8_t* block = bits.data();
    TDibSurface dib(CreateDIBSectionFromBits(&info, bits, 5));
    ASSERT_NE(dib.bitmap, NullHandle);
    EXPECT_TRUE(bits.empty());
    DIBSECTION ds;
    ASSERT_EQ(GetObject(ToObject(dib.bitmap), sizeof ds, &ds), int32_t(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, block);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 12u);
    const auto* rows = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    const std::vector<uint8_t> top_down(rows, rows + 12);
    if (height > 0)
      EXPECT_EQ(top_down, (std::vector<uint8_t>{3, 3, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0}));
    else
      EXPECT_EQ(top_down, (std::vector<uint8_t>{1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0}));
    RGBQUAD got[256];
    EXPECT_EQ(GetDIBColorTable(dib.dc, 0, 256, got), 4u);
    // Index 1 is in the row stored first, which is the bottom row for height 3 and the top row for
    // -3.
    EXPECT_EQ(dib.At(0, height > 0 ? 2 : 0), RGB(30, 20, 10));
  }
  // Refused headers and blocks too short for the rows are left alone.
  info.bmiHeader.biHeight = 3;
  const std::vector<uint8_t> short_block(12, 1);
  // The rows need 3 * 4 = 12 bytes. Offset 1 leaves only 11, and offset 13 lies past the end,
  // where an unsigned size minus offset would wrap to a huge number.
  for (const size_t offset : {size_t(1), size_t(13)}) {
    std::vector<uint8_t> bits = short_block;
    EXPECT_EQ(CreateDIBSectionFromBits(&info, bits, offset), NullHandle);
    EXPECT_EQ(bits, short_block);
  }
  // Offset 0 leaves exactly the 12 bytes that sufficed before, so the depth alone must cause the
  // refusal.
  info.bmiHeader.biBitCount = 7;
  std::vector<uint8_t> bits = short_block;
  EXPECT_EQ(CreateDIBSectionFromBits(&info, bits, 0), NullHandle);
  EXPECT_EQ(bits, short_block);
}

}  // namespace
}  // namespace host
