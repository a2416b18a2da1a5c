// Raster copies, pixel conversions, palettes and handles of the drawing
// interface.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace host {
namespace {

// A DIB section of Bits bits per pixel selected into its own memory surface.
struct Surface {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  // Holds what the new surface had selected before the bitmap. The destructor needs it to free the
  // bitmap from the surface.
  HGDIOBJ old = 0;
  // Points at the pixel memory of a section made here. It stays null when the surface wraps an
  // existing bitmap handle.
  void* bits = nullptr;

  Surface(int32_t w, int32_t h, int32_t bpp, const std::vector<RGBQUAD>& colors = {}) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = w;
    // A negative height asks for rows stored top down, so the first byte behind bits belongs to
    // pixel (0, 0), as the tests that write bytes directly expect.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = uint16_t(bpp);
    info.bmiHeader.biClrUsed = uint32_t(colors.size());
    // The colors must fit into bmiColors, since the copy goes by the length of the vector. An
    // empty vector leaves biClrUsed at 0.
    std::copy(colors.begin(), colors.end(), info.bmiColors);
    bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    Attach();
  }
  // Takes the handle over: the destructor deletes it, so the caller must not.
  explicit Surface(HBITMAP b) : bitmap(b) { Attach(); }
  // Expects bitmap to be set already, so both constructors call it last.
  void Attach() {
    dc = CreateCompatibleDC(0);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    // The order matters: DeleteObject refuses a bitmap that is still selected, so the old object
    // goes back first and the bitmap is deleted last.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // A copy would hold the same handles and release them a second time.
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Goes through SetPixel, so one color value works at each depth the tests use, at the cost of a
  // call per pixel.
  void Fill(TColor c) {
    for (int32_t y = 0; y < Height(); ++y)
      for (int32_t x = 0; x < Width(); ++x) SetPixel(dc, x, y, c);
  }
  // Asks the bitmap itself, since a surface wrapped around a handle was never told its size.
  int32_t Width() const {
    BITMAP bm;
    GetObject(bitmap, sizeof bm, &bm);
    return bm.bmWidth;
  }
  int32_t Height() const {
    BITMAP bm;
    GetObject(bitmap, sizeof bm, &bm);
    return bm.bmHeight;
  }
  TColor At(int32_t x, int32_t y) const { return GetPixel(dc, x, y); }
};

// A 1-bit device bitmap from rows of '0'/'1' characters.
HBITMAP Mono(const std::vector<const char*>& rows) {
  // The first row sets the width, so there must be at least one row and the others must be no
  // shorter.
  const auto w = int32_t(std::strlen(rows[0]));
  // Rows are rounded up to 16 bits: width 9 gives (9 + 15) / 16 * 2 = 2 bytes, width 17 gives 4.
  const int32_t row_bytes = (w + 15) / 16 * 2;
  std::vector<uint8_t> bits(size_t(row_bytes) * rows.size(), 0);
  // The leftmost pixel is the top bit of its byte. Pixel 9 lands in byte 1 with 0x80 >> 1 = 0x40.
  for (size_t y = 0; y < rows.size(); ++y)
    for (int32_t x = 0; x < w; ++x)
      if (rows[y][x] == '1') bits[y * size_t(row_bytes) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  // The caller owns the returned handle and deletes it or hands it to a Surface.
  return CreateBitmap(w, int32_t(rows.size()), 1, 1, bits.data());
}

TEST(RasterCodes, EveryCodeTheLibraryUsesCombinesPatternSourceAndDestination) {
  // Taking SRCERASE, S & ~D, as an example: 0x3C & 0xAA is 0x28, 0x5A & 0x55 is 0x50 and 0x99 &
  // 0xCC is 0x88, so the pixel must read 0x285088.
  const TColor P = 0x0F35A6, S = 0x3C5A99, D = 0x55AA33;
  struct Case {
    const char* name;
    uint32_t rop;
    uint32_t expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, S},
      {"SRCPAINT", SRCPAINT, S | D},
      {"SRCAND", SRCAND, S & D},
      {"SRCINVERT", SRCINVERT, S ^ D},
      {"SRCERASE", SRCERASE, S & ~D},
      {"NOTSRCCOPY", NOTSRCCOPY, ~S},
      {"NOTSRCERASE", NOTSRCERASE, ~(S | D)},
      {"MERGECOPY", MERGECOPY, P & S},
      {"MERGEPAINT", MERGEPAINT, ~S | D},
      {"PATCOPY", PATCOPY, P},
      {"PATPAINT", PATPAINT, P | ~S | D},
      {"PATINVERT", PATINVERT, P ^ D},
      {"DSTINVERT", DSTINVERT, ~D},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, 0xFFFFFF},
      {"dest unchanged", 0x00AA0029, D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface src(2, 1, 32), dst(2, 1, 32);
    src.Fill(S);
    dst.Fill(D);
    const HBRUSH brush = CreateSolidBrush(P);
    // The brush supplies the pattern P only while it is selected. The earlier brush is put back
    // after the copy so that this one is free when it is deleted.
    const HGDIOBJ old = SelectObject(dst.dc, brush);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, c.rop));
    SelectObject(dst.dc, old);
    DeleteObject(brush);
    // A pixel has 24 color bits, so the ones that ~ puts into the top byte are masked off before
    // comparing.
    EXPECT_EQ(dst.At(0, 0), c.expected & 0xFFFFFF);
    EXPECT_EQ(dst.At(1, 0), c.expected & 0xFFFFFF);
  }
}

TEST(RasterCodes, IndexedDestinationsCombineIndices) {
  std::vector<RGBQUAD> gray(256);
  for (int i = 0; i < 256; ++i) gray[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  Surface dst(3, 1, 8, gray);
  // One byte is one pixel here, and with a single row no row length is needed to reach the three
  // pixels.
  auto* px = static_cast<uint8_t*>(dst.bits);
  px[0] = 5;
  px[1] = 0x0F;
  px[2] = 200;
  // The width of 2 leaves out the third pixel, whose 200 shows that the inversion stops at the
  // right edge.
  ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 2, 1, DSTINVERT));
  EXPECT_EQ(px[0], 250);
  EXPECT_EQ(px[1], 0xF0);
  EXPECT_EQ(px[2], 200);
}

TEST(RasterCodes, CopiesAreClippedToBothBitmaps) {
  Surface src(4, 4, 32), dst(4, 4, 32);
  src.Fill(clWhite);
  dst.Fill(clBlack);
  // Ten by ten exceeds both bitmaps, and the top edge lies one row above the destination. Source
  // row 0 is therefore lost, and destination row 3, which would need source row 4, is not written.
  EXPECT_TRUE(BitBlt(dst.dc, 2, -1, 10, 10, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(1, 0), clBlack);
  EXPECT_EQ(dst.At(2, 0), clWhite);
  EXPECT_EQ(dst.At(3, 2), clWhite);
  // INT32_MIN with a width of -5 has no far edge that fits in 32 bits, so the copy is refused.
  EXPECT_FALSE(BitBlt(dst.dc, INT32_MIN, 0, -5, 1, src.dc, 0, 0, SRCCOPY));
  // The source rectangle starts left of the source: only x >= 0 arrives.
  dst.Fill(clBlack);
  // Destination x reads source x - 3. Only column 3 has a source pixel, yet a partly clipped copy
  // still counts as success.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, -3, 0, SRCCOPY));
  EXPECT_EQ(dst.At(2, 0), clBlack);
  EXPECT_EQ(dst.At(3, 0), clWhite);
}

TEST(Conversions, MonochromeOntoColorUsesTextAndBackgroundColors) {
  Surface mono(Mono({"0110"}));
  Surface dst(4, 1, 24);
  EXPECT_EQ(SetTextColor(dst.dc, 0x0000FF), clBlack);
  EXPECT_EQ(SetBkColor(dst.dc, 0x00FF00), clWhite);
  // Setting the same color again is a way to read it back: the return value is the color in force
  // before the call.
  EXPECT_EQ(SetTextColor(dst.dc, 0x0000FF), 0x0000FFu);
  // The bits 0110 select text, background, background, text, which gives 0x0000FF at both ends and
  // 0x00FF00 between them.
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(1, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(3, 0), 0x0000FFu);
}

TEST(Conversions, ColorOntoMonochromeMarksTheSourceBackgroundColor) {
  const std::vector<RGBQUAD> colors = {{0, 0, 0, 0}, {10, 20, 30, 0}, {10, 20, 30, 0}, {255, 255, 255, 0}};
  Surface src(4, 1, 8, colors);
  auto* px = static_cast<uint8_t*>(src.bits);
  // Pixel i gets index i, so the four pixels run through the four entries of the table.
  for (int i = 0; i < 4; ++i) px[i] = uint8_t(i);
  Surface mono(Mono({"0000"}));
  // RGB(30, 20, 10) equals table entries 1 and 2, whose bytes are stored blue first. White, entry
  // 3, does not match and so becomes 0, although it is the brightest color.
  SetBkColor(src.dc, RGB(30, 20, 10));
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY));
  // Both entries with the background color become 1 (white), others 0.
  EXPECT_EQ(mono.At(0, 0), clBlack);
  EXPECT_EQ(mono.At(1, 0), clWhite);
  EXPECT_EQ(mono.At(2, 0), clWhite);
  EXPECT_EQ(mono.At(3, 0), clBlack);

  // A true-color source works the same way.
  Surface rgb(2, 1, 32);
  SetPixel(rgb.dc, 0, 0, 0x123456);
  SetPixel(rgb.dc, 1, 0, 0x654321);
  SetBkColor(rgb.dc, 0x654321);
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 2, 1, rgb.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(mono.At(0, 0), clBlack);
  EXPECT_EQ(mono.At(1, 0), clWhite);
}

TEST(Conversions, IndexedSourcesMapToTheNearestDestinationColor) {
  const std::vector<RGBQUAD> src_colors = {{0, 0, 250, 0}, {0, 250, 0, 0}};
  const std::vector<RGBQUAD> dst_colors = {{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
  Surface src(2, 1, 1, src_colors), dst(2, 1, 4, dst_colors);
  static_cast<uint8_t*>(src.bits)[0] = 0x40;  // pixels 0, 1
  // Copying the raw indices 0 and 1 would give black and green. Matching by color sends red 250 to
  // entry 2 and green 250 to entry 1, and the left pixel fills the high half of the byte: 0x21.
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(static_cast<uint8_t*>(dst.bits)[0], 0x21);  // indices 2, 1
}

TEST(Stretching, NearestNeighbourUpDownAndMirrored) {
  Surface src(2, 2, 32);
  SetPixel(src.dc, 0, 0, 1);
  SetPixel(src.dc, 1, 0, 2);
  SetPixel(src.dc, 0, 1, 3);
  SetPixel(src.dc, 1, 1, 4);
  Surface big(4, 4, 32);
  ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  // Rows are listed top to bottom. At twice the size, destination (x, y) shows source (x / 2, y /
  // 2), so (2, 1) shows source (1, 0), the value 2.
  const TColor up[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.At(x, y), up[y][x]) << x << "," << y;

  Surface small(1, 1, 32);
  ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 1, 1, big.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(small.At(0, 0), 1u);

  Surface mirrored(2, 1, 32);
  // The destination runs from x = 2 back to 0, which swaps the source's 1, 2 into 2, 1.
  ASSERT_TRUE(StretchBlt(mirrored.dc, 2, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(mirrored.At(0, 0), 2u);
  EXPECT_EQ(mirrored.At(1, 0), 1u);
}

TEST(Stretching, MonochromeMaskStretchedOntoColorThroughSrcAnd) {
  // The two-pass transparent copy: the mask ANDed in (1 keeps, 0 clears),
  // then the masked color ORed in.
  Surface mask(Mono({"10", "01"}));
  Surface dst(4, 4, 32);
  dst.Fill(0x808080);
  // The text and background colors decide what the mask bits mean: with black for 0 and white for
  // 1, the AND clears under 0 bits and keeps under 1 bits.
  SetTextColor(dst.dc, clBlack);
  SetBkColor(dst.dc, clWhite);
  // Mask (0, 1) is 0 and covers columns 0 to 1 of rows 2 to 3, so pixel (1, 3) turns black.
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, mask.dc, 0, 0, 2, 2, SRCAND));
  EXPECT_EQ(dst.At(0, 0), 0x808080u);
  EXPECT_EQ(dst.At(2, 0), clBlack);
  EXPECT_EQ(dst.At(3, 3), 0x808080u);
  EXPECT_EQ(dst.At(1, 3), clBlack);
}

TEST(MaskedCopy, ForegroundWhereTheMaskIsSetBackgroundElsewhere) {
  Surface src(3, 2, 32), dst(3, 2, 32);
  src.Fill(0x0000FF);
  dst.Fill(0x00FF00);
  // The mask is passed to MaskBlt as a plain handle and not selected anywhere, so the test deletes
  // it itself at the end.
  const HBITMAP mask = Mono({"101", "010"});
  // Keep the destination under 1 bits, copy the source under 0 bits.
  ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, mask, 0, 0, 0xCCAA0029));
  EXPECT_EQ(dst.At(0, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(1, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(0, 1), 0x0000FFu);
  EXPECT_EQ(dst.At(1, 1), 0x00FF00u);
  // The low 24 bits hold the code for mask bits of 1, here the one that keeps the destination. The
  // top byte holds the operation for bits of 0, 0xCC from SRCCOPY.
  EXPECT_EQ(MAKEROP4(0x00AA0029, SRCCOPY), 0xCCAA0029u);

  // An offset destination reads the mask at the source's coordinates.
  dst.Fill(0x00FF00);
  // Destination, source and mask all start at column 1. Mask column 1 is 0 and lets the red source
  // through; column 2 is 1 and keeps the green.
  ASSERT_TRUE(MaskBlt(dst.dc, 1, 0, 2, 1, src.dc, 1, 0, mask, 1, 0, 0xCCAA0029));
  EXPECT_EQ(dst.At(1, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
  // A mask smaller than the copy fails.
  EXPECT_FALSE(MaskBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, mask, 1, 1, 0xCCAA0029));
  DeleteObject(mask);
}

TEST(Bitmaps, MonochromeRowsArePaddedTo16Bits) {
  // Width 9: two bytes a row; pixel 8 is the top bit of the second byte.
  const uint8_t bits[] = {0x80, 0x80, 0x00, 0x00, 0x01, 0x00};
  Surface mono(CreateBitmap(9, 3, 1, 1, bits));
  EXPECT_EQ(mono.At(0, 0), clWhite);
  EXPECT_EQ(mono.At(8, 0), clWhite);
  EXPECT_EQ(mono.At(7, 0), clBlack);
  // Row 2 starts at byte 4, whose 0x01 is the lowest bit and so pixel 7. Rows of any other length
  // would look for it in the wrong byte.
  EXPECT_EQ(mono.At(7, 2), clWhite);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), 0u);
}

TEST(Bitmaps, GetObjectDescribesSectionsDeviceBitmapsAndPalettes) {
  Surface dib(5, 3, 24);
  DIBSECTION ds;
  ASSERT_EQ(GetObject(dib.bitmap, sizeof ds, &ds), int32_t(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  // Five pixels of 3 bytes make 15, and section rows are padded to a multiple of 4.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
  EXPECT_EQ(ds.dsBm.bmBits, dib.bits);
  EXPECT_EQ(ds.dsBmih.biSize, 40u);

  const HBITMAP ddb = CreateCompatibleBitmap(0, 2, 2);
  // Clearing the structure makes it visible that a device bitmap fills in only the leading BITMAP
  // part: biSize below must still be 0.
  std::memset(static_cast<void*>(&ds), 0, sizeof ds);
  EXPECT_EQ(GetObject(ddb, sizeof ds, &ds), int32_t(sizeof(BITMAP)));
  EXPECT_EQ(ds.dsBm.bmBits, nullptr);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(ds.dsBmih.biSize, 0u);
  DeleteObject(ddb);

  uint32_t count = 0;
  // For a palette the answer is a two-byte entry count. The variable starts at 0 so that its upper
  // bytes do not disturb the comparison with 20.
  EXPECT_EQ(GetObject(GetStockObject(DEFAULT_PALETTE), 4, &count), 2);
  EXPECT_EQ(count, 20u);
  // A handle that names no object gives 0, not an exception.
  EXPECT_EQ(GetObject(0x7FFFFFF0, 4, &count), 0);
}

TEST(Bitmaps, SectionsKeepTheirColorTable) {
  const std::vector<RGBQUAD> colors = {{1, 2, 3, 9}, {4, 5, 6, 9}};
  Surface dib(8, 1, 8, colors);
  RGBQUAD got[256];
  // The table is read through the surface that has the section selected. Of the 256 entries asked
  // for, only the 2 that exist are returned.
  ASSERT_EQ(GetDIBColorTable(dib.dc, 0, 256, got), 2u);
  EXPECT_EQ(got[1].rgbRed, 6);
  // The reserved byte was given as 9 and comes back as 0, so it does not survive the trip.
  EXPECT_EQ(got[1].rgbReserved, 0);
  // Pixels without an entry read as black.
  static_cast<uint8_t*>(dib.bits)[0] = 7;
  EXPECT_EQ(dib.At(0, 0), clBlack);
  // Pixel 1 was never written and still holds index 0, the entry {1, 2, 3} with blue first.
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
  // The same bytes are read both ways: a positive height means the first stored row is the bottom
  // one, a negative height the top one.
  for (const int32_t height : {3, -3}) {
    SCOPED_TRACE(height);
    info.bmiHeader.biHeight = height;
    // The vector is built anew in each pass because a successful call empties it. After the 5-byte
    // prefix come 3 rows of 4 bytes, with one spare byte at the end.
    std::vector<uint8_t> bits = {9, 9, 9, 9, 9, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0, 9};
    // Taken before the call so that the test can tell a takeover of this memory from a copy.
    const uint8_t* block = bits.data();
    Surface dib(CreateDIBSectionFromBits(&info, bits, 5));
    ASSERT_NE(dib.bitmap, 0u);
    EXPECT_TRUE(bits.empty());
    DIBSECTION ds;
    ASSERT_EQ(GetObject(dib.bitmap, sizeof ds, &ds), int32_t(sizeof ds));
    // The pixels start at the very front of the old block, so the rows have been moved over the
    // prefix within the same memory.
    EXPECT_EQ(ds.dsBm.bmBits, block);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    // Two one-byte pixels are padded to 4 bytes a row, times 3 rows.
    EXPECT_EQ(ds.dsBmih.biSizeImage, 12u);
    const auto* rows = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    const std::vector<uint8_t> top_down(rows, rows + 12);
    if (height > 0)
      EXPECT_EQ(top_down, (std::vector<uint8_t>{3, 3, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0}));
    else
      EXPECT_EQ(top_down, (std::vector<uint8_t>{1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0}));
    RGBQUAD got[256];
    EXPECT_EQ(GetDIBColorTable(dib.dc, 0, 256, got), 4u);
    // The row of 1s ends up at the bottom for a positive height and at the top for a negative one.
    // Index 1 is the only entry given a color.
    EXPECT_EQ(dib.At(0, height > 0 ? 2 : 0), RGB(30, 20, 10));
  }
  // Refused headers and blocks too short for the rows are left alone.
  info.bmiHeader.biHeight = 3;
  const std::vector<uint8_t> short_block(12, 1);
  // The rows need 12 bytes. Offset 1 leaves 11, one too few; offset 13 lies past the end, where an
  // unsigned 12 - 13 would wrap to a huge remainder.
  for (const size_t offset : {size_t(1), size_t(13)}) {
    std::vector<uint8_t> bits = short_block;
    EXPECT_EQ(CreateDIBSectionFromBits(&info, bits, offset), 0u);
    EXPECT_EQ(bits, short_block);
  }
  // Offset 0 with 12 bytes is long enough for the rows, so the depth of 7 is the reason for this
  // refusal.
  info.bmiHeader.biBitCount = 7;
  std::vector<uint8_t> bits = short_block;
  EXPECT_EQ(CreateDIBSectionFromBits(&info, bits, 0), 0u);
  EXPECT_EQ(bits, short_block);
}

TEST(Handles, SelectReturnsWhatItReplacedAndSelectedBitmapsStay) {
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP a = CreateCompatibleBitmap(0, 2, 2);
  const HBITMAP b = CreateCompatibleBitmap(0, 2, 2);
  // A new memory surface already has something selected, so the first selection returns a real
  // handle that can be put back later.
  const HGDIOBJ original = SelectObject(dc, a);
  ASSERT_NE(original, 0u);
  EXPECT_EQ(SelectObject(dc, b), a);
  // While b is selected its deletion fails and leaves it intact, as the next selection returning b
  // shows.
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_EQ(SelectObject(dc, original), b);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(a));
  // A deleted handle is no longer known, so a second deletion reports failure.
  EXPECT_FALSE(DeleteObject(a));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(SelectObject(dc, a), 0u);
  // The stock palette survives deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_PALETTE)));
  // With a count of 0 and no buffer the call only reports how many entries the palette has.
  EXPECT_EQ(GetPaletteEntries(GetStockObject(DEFAULT_PALETTE), 0, 0, nullptr), 20u);
}

TEST(Palettes, StockAndHalftone) {
  PALETTEENTRY e[256];
  const HPALETTE stock = GetStockObject(DEFAULT_PALETTE);
  ASSERT_EQ(GetPaletteEntries(stock, 0, 256, e), 20u);
  auto is = [](const PALETTEENTRY& p, int r, int g, int b) {
    return p.peRed == r && p.peGreen == g && p.peBlue == b;
  };
  EXPECT_TRUE(is(e[0], 0, 0, 0));
  EXPECT_TRUE(is(e[1], 128, 0, 0));
  EXPECT_TRUE(is(e[7], 192, 192, 192));
  EXPECT_TRUE(is(e[8], 192, 220, 192));
  EXPECT_TRUE(is(e[12], 128, 128, 128));
  EXPECT_TRUE(is(e[13], 255, 0, 0));
  EXPECT_TRUE(is(e[19], 255, 255, 255));

  const HPALETTE halftone = CreateHalftonePalette(0);
  ASSERT_EQ(GetPaletteEntries(halftone, 0, 0, nullptr), 256u);
  ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, e), 256u);
  EXPECT_TRUE(is(e[0], 0, 0, 0));
  EXPECT_TRUE(is(e[255], 255, 255, 255));
  // After 10 leading entries comes a color cube with steps of 51, red counting 36, green 6 and
  // blue 1. RGB(51, 102, 153) is step 1, 2, 3, giving index 10 + 36 + 12 + 3 = 61.
  EXPECT_EQ(GetNearestPaletteIndex(halftone, RGB(51, 102, 153)), 10u + 1 * 36 + 2 * 6 + 3);
  EXPECT_TRUE(DeleteObject(halftone));
}

TEST(Palettes, CreateEntriesAndNearestIndex) {
  LOGPALETTE lp;
  lp.palNumEntries = 4;
  lp.palPalEntry[0] = {0, 0, 0, 0};
  lp.palPalEntry[1] = {100, 100, 100, 0};
  // Same color as entry 1 and different only in its flag, which must neither win the search nor
  // get lost when the entries are read back.
  lp.palPalEntry[2] = {100, 100, 100, PC_NOCOLLAPSE};
  lp.palPalEntry[3] = {200, 200, 200, 0};
  const HPALETTE p = CreatePalette(&lp);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(GetNearestPaletteIndex(p, RGB(100, 100, 100)), 1u);  // equal colors: lowest index
  EXPECT_EQ(GetNearestPaletteIndex(p, RGB(150, 150, 150)), 1u);  // equally far from 1 and 3
  // One level above the midpoint the distances are 51 to entry 1 and 49 to entry 3, so the tie is
  // broken.
  EXPECT_EQ(GetNearestPaletteIndex(p, RGB(151, 151, 151)), 3u);
  EXPECT_EQ(GetNearestPaletteIndex(0x7FFFFFF0, 0), CLR_INVALID);

  PALETTEENTRY e[4];
  // Four entries are asked for from index 2, but only 2 and 3 exist. Starting at 4, just past the
  // end, gives 0.
  EXPECT_EQ(GetPaletteEntries(p, 2, 4, e), 2u);
  EXPECT_EQ(e[0].peFlags, PC_NOCOLLAPSE);
  EXPECT_EQ(GetPaletteEntries(p, 4, 1, e), 0u);
  DeleteObject(p);

  lp.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&lp), 0u);
  // The accepted version is put back first, so that the refusals below come from the counts 0 and
  // 257 alone.
  lp.palVersion = 0x300;
  lp.palNumEntries = 0;
  EXPECT_EQ(CreatePalette(&lp), 0u);
  lp.palNumEntries = 257;
  EXPECT_EQ(CreatePalette(&lp), 0u);
}

// The depth stays in force after a test ends, so TearDown returns it to 32 even if the body failed
// or changed it itself.
class PaletteScreen : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenBitsPerPixel(8); }
  void TearDown() override { SetScreenBitsPerPixel(32); }
};

TEST_F(PaletteScreen, DeviceCapsReportAPaletteDevice) {
  const HDC screen = GetDC(0);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  SetScreenBitsPerPixel(32);
  // Fetched after the switch, so its capabilities describe the 32-bit screen.
  const HDC true_color = GetDC(0);
  EXPECT_EQ(GetDeviceCaps(true_color, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(true_color, RASTERCAPS) & RC_PALETTE, 0);
  ReleaseDC(0, true_color);
  EXPECT_THROW(SetScreenBitsPerPixel(7), EInvalidGraphicOperation);
}

TEST_F(PaletteScreen, RealizedColorsAreShownExactly) {
  const HDC screen = GetDC(0);
  const HBITMAP device = CreateCompatibleBitmap(screen, 2, 1);
  // The surface now owns the bitmap made for the 8-bit screen and deletes it at the end of the
  // test.
  Surface target(device);
  const TColor odd = RGB(10, 20, 30);
  // Before realization the nearest system color stands in.
  EXPECT_NE(SetPixel(target.dc, 0, 0, odd), odd);

  LOGPALETTE lp;
  lp.palNumEntries = 2;
  lp.palPalEntry[0] = {10, 20, 30, 0};
  lp.palPalEntry[1] = {255, 255, 255, 0};  // a static color: needs no entry
  const HPALETTE p = CreatePalette(&lp);
  const HPALETTE old = SelectPalette(screen, p, false);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  // The result counts newly mapped entries. White is already among the fixed system colors, so
  // only the first entry is counted.
  EXPECT_EQ(RealizePalette(screen), 1u);
  // SetPixel returns the color really stored, so equality here means an exact match instead of the
  // nearest system color.
  EXPECT_EQ(SetPixel(target.dc, 1, 0, odd), odd);
  EXPECT_EQ(target.At(1, 0), odd);
  // Realizing in the background changes nothing.
  SelectPalette(screen, p, true);
  EXPECT_EQ(RealizePalette(screen), 0u);
  // The earlier palette goes back into the screen surface before p is deleted.
  SelectPalette(screen, old, false);
  DeleteObject(p);
  ReleaseDC(0, screen);
}

TEST(Icons, InfoGivesTheIconsOwnBitmapsAndDrawingMasks) {
  Surface color(2, 1, 32);
  SetPixel(color.dc, 0, 0, 0x0000FF);
  SetPixel(color.dc, 1, 0, clBlack);
  // Bit 0 draws the red pixel, and bit 1 leaves the background visible behind the black one.
  const HBITMAP mask = Mono({"01"});
  ICONINFO info;
  info.hbmMask = mask;
  info.hbmColor = color.bitmap;
  const HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, 0u);
  // The caller's mask can go at once: the icon works from a bitmap of its own, as the different
  // handle below confirms.
  DeleteObject(mask);

  ICONINFO got;
  ASSERT_TRUE(GetIconInfo(icon, &got));
  EXPECT_NE(got.hbmMask, mask);
  EXPECT_FALSE(DeleteObject(got.hbmMask));  // still the icon's
  BITMAP bm;
  ASSERT_EQ(GetObject(got.hbmMask, sizeof bm, &bm), int32_t(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidth, 2);

  Surface dst(2, 1, 32);
  dst.Fill(0x00FF00);
  // Pixel 0 is cleared by its mask bit and takes the red. Pixel 1 keeps its green, and its black
  // color adds nothing to it.
  ASSERT_TRUE(DrawIcon(dst.dc, 0, 0, icon));
  EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(1, 0), 0x00FF00u);
  EXPECT_TRUE(DestroyIcon(icon));
  // Once destroyed, the icon's handle is refused.
  EXPECT_FALSE(GetIconInfo(icon, &got));
}

TEST(Memory, GlobalBlocks) {
  auto* p = static_cast<uint8_t*>(GlobalAllocPtr(GMEM_MOVEABLE | GMEM_ZEROINIT, 16));
  ASSERT_NE(p, nullptr);
  // The block comes back as a pointer, and GlobalFreePtr takes that same pointer.
  EXPECT_EQ(p[15], 0);
  GlobalFreePtr(p);
  EXPECT_TRUE(GdiFlush());
}

}  // namespace
}  // namespace host
