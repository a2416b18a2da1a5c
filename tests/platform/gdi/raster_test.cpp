// Raster copies: ternary raster codes, conversions between pixel formats,
// stretching and masked copies.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include "support/gdi_surface.h"

namespace host {
namespace {

using gif_test::MonoBitmap;
using gif_test::TDibSurface;

TEST(RasterCodes, EveryCodeTheLibraryUsesCombinesPatternSourceAndDestination) {
  // Taken bit by bit, the three values contain all eight combinations of pattern, source and
  // destination bits, so one pixel checks the whole truth table of a code. SRCAND, for example,
  // must give 0x3C5A99 & 0x55AA33 = 0x140A11.
  constexpr TColor kPattern = 0x0F35A6, kSource = 0x3C5A99, kDest = 0x55AA33;
  struct TCase {
    const char* name;
    uint32_t rop;
    // Written with plain 32-bit operators, so codes with a ~ also set the top byte, which is
    // masked off when compared.
    uint32_t expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, kSource},
      {"SRCPAINT", SRCPAINT, kSource | kDest},
      {"SRCAND", SRCAND, kSource & kDest},
      {"SRCINVERT", SRCINVERT, kSource ^ kDest},
      {"SRCERASE", SRCERASE, kSource & ~kDest},
      {"NOTSRCCOPY", NOTSRCCOPY, ~kSource},
      {"NOTSRCERASE", NOTSRCERASE, ~(kSource | kDest)},
      {"MERGECOPY", MERGECOPY, kPattern & kSource},
      {"MERGEPAINT", MERGEPAINT, ~kSource | kDest},
      {"PATCOPY", PATCOPY, kPattern},
      {"PATPAINT", PATPAINT, kPattern | ~kSource | kDest},
      {"PATINVERT", PATINVERT, kPattern ^ kDest},
      {"DSTINVERT", DSTINVERT, ~kDest},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, 0xFFFFFF},
      {"dest unchanged", 0x00AA0029, kDest},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh surfaces for each case, since the copy overwrites the destination that the code
    // combines with.
    TDibSurface src(2, 1, 32), dst(2, 1, 32);
    src.Fill(kSource);
    dst.Fill(kDest);
    const TOwnedBrush brush(CreateSolidBrush(kPattern));
    {
      // The brush is the pattern operand. The guard's own block puts the old brush back before
      // brush and dst are destroyed.
      const TObjectSelection selection(dst.dc, brush.Get());
      ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, c.rop));
    }
    EXPECT_EQ(dst.At(0, 0), c.expected & 0xFFFFFF);
    EXPECT_EQ(dst.At(1, 0), c.expected & 0xFFFFFF);
  }
}

TEST(RasterCodes, IndexedDestinationsCombineIndices) {
  std::vector<RGBQUAD> gray(256);
  // Entry i is the gray (i, i, i), so an index and its color level are the same number.
  for (int i = 0; i < 256; ++i) gray[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  TDibSurface dst(3, 1, 8, gray);
  auto* px = static_cast<uint8_t*>(dst.bits);
  px[0] = 5;
  px[1] = 0x0F;
  px[2] = 200;
  // The inversion works on the stored byte: 5 becomes 255 - 5 = 250 and 0x0F becomes 0xF0. The
  // width of 2 leaves the third pixel at 200.
  ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 2, 1, DSTINVERT));
  EXPECT_EQ(px[0], 250);
  EXPECT_EQ(px[1], 0xF0);
  EXPECT_EQ(px[2], 200);
}

TEST(RasterCodes, CopiesAreClippedToBothBitmaps) {
  TDibSurface src(4, 4, 32), dst(4, 4, 32);
  src.Fill(clWhite);
  dst.Fill(clBlack);
  // The rectangle runs off the destination at the top, right and bottom, and off the 4 x 4 source.
  // Source rows 1 to 3 land on rows 0 to 2 and source columns 0 and 1 on columns 2 and 3, so (3,
  // 2) comes from source (1, 3).
  EXPECT_TRUE(BitBlt(dst.dc, 2, -1, 10, 10, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(1, 0), clBlack);
  EXPECT_EQ(dst.At(2, 0), clWhite);
  EXPECT_EQ(dst.At(3, 2), clWhite);
  // INT32_MIN plus a width of -5 does not fit in 32 bits; the copy must report failure instead of
  // wrapping round to some other rectangle.
  EXPECT_FALSE(BitBlt(dst.dc, INT32_MIN, 0, -5, 1, src.dc, 0, 0, SRCCOPY));
  // The source rectangle starts left of the source: only x >= 0 arrives.
  dst.Fill(clBlack);
  // Destination x reads source x - 3, so columns 0 to 2 would read -3 to -1 and stay black, and
  // column 3 reads column 0.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, -3, 0, SRCCOPY));
  EXPECT_EQ(dst.At(2, 0), clBlack);
  EXPECT_EQ(dst.At(3, 0), clWhite);
}

TEST(Conversions, MonochromeOntoColorUsesTextAndBackgroundColors) {
  TDibSurface mono(MonoBitmap({"0110"}));
  TDibSurface dst(4, 1, 24);
  // Each setter returns the color it replaces, which for a fresh surface is black text on a white
  // background.
  EXPECT_EQ(SetTextColor(dst.dc, 0x0000FF), clBlack);
  EXPECT_EQ(SetBkColor(dst.dc, 0x00FF00), clWhite);
  EXPECT_EQ(SetTextColor(dst.dc, 0x0000FF), 0x0000FFu);
  // The colors come from the destination surface: 0 bits take its text color and 1 bits its
  // background color, so 0110 gives red, green, green, red.
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(1, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(3, 0), 0x0000FFu);
}

TEST(Conversions, ColorOntoMonochromeMarksTheSourceBackgroundColor) {
  // RGBQUAD lists blue first, so {10, 20, 30} is RGB(30, 20, 10). Two entries share that color to
  // show that the match is by color, not by index.
  const std::vector<RGBQUAD> colors = {{0, 0, 0, 0}, {10, 20, 30, 0}, {10, 20, 30, 0}, {255, 255, 255, 0}};
  TDibSurface src(4, 1, 8, colors);
  auto* px = static_cast<uint8_t*>(src.bits);
  for (int i = 0; i < 4; ++i) px[i] = uint8_t(i);
  TDibSurface mono(MonoBitmap({"0000"}));
  // In this direction it is the background color of the source surface that counts, not that of
  // the destination.
  SetBkColor(src.dc, RGB(30, 20, 10));
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY));
  // Both entries with the background color become 1 (white), others 0.
  EXPECT_EQ(mono.At(0, 0), clBlack);
  EXPECT_EQ(mono.At(1, 0), clWhite);
  EXPECT_EQ(mono.At(2, 0), clWhite);
  EXPECT_EQ(mono.At(3, 0), clBlack);

  // A true-color source works the same way.
  TDibSurface rgb(2, 1, 32);
  SetPixel(rgb.dc, 0, 0, 0x123456);
  SetPixel(rgb.dc, 1, 0, 0x654321);
  SetBkColor(rgb.dc, 0x654321);
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 2, 1, rgb.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(mono.At(0, 0), clBlack);
  EXPECT_EQ(mono.At(1, 0), clWhite);
}

TEST(Conversions, IndexedSourcesMapToTheNearestDestinationColor) {
  // In blue, green, red order these are a red of 250 and a green of 250. The destination has full
  // green at 1 and full red at 2, so index 0 becomes 2 and index 1 stays 1.
  const std::vector<RGBQUAD> src_colors = {{0, 0, 250, 0}, {0, 250, 0, 0}};
  const std::vector<RGBQUAD> dst_colors = {{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
  TDibSurface src(2, 1, 1, src_colors), dst(2, 1, 4, dst_colors);
  // The leftmost pixel is the highest bit, so 0100 0000 holds pixels 0 and 1. With 4 bits per
  // pixel the left one is the high half of the byte, hence 0x21 below.
  static_cast<uint8_t*>(src.bits)[0] = 0x40;  // pixels 0, 1
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(static_cast<uint8_t*>(dst.bits)[0], 0x21);  // indices 2, 1
}

TEST(Stretching, NearestNeighbourUpDownAndMirrored) {
  TDibSurface src(2, 2, 32);
  // The colors 1 to 4 serve as labels, so a pixel that was averaged or taken from the wrong place
  // would show.
  SetPixel(src.dc, 0, 0, 1);
  SetPixel(src.dc, 1, 0, 2);
  SetPixel(src.dc, 0, 1, 3);
  SetPixel(src.dc, 1, 1, 4);
  TDibSurface big(4, 4, 32);
  ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  const TColor up[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(big.At(x, y), up[y][x]) << x << "," << y;

  TDibSurface small(1, 1, 32);
  // Shrinking picks one source pixel and does not average: the result is 1, the label that fills
  // the upper left quarter of big.
  ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 1, 1, big.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(small.At(0, 0), 1u);

  TDibSurface mirrored(2, 1, 32);
  // A width of -2 from x = 2 covers columns 1 and 0 from right to left, so the source row 1, 2
  // arrives as 2, 1.
  ASSERT_TRUE(StretchBlt(mirrored.dc, 2, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(mirrored.At(0, 0), 2u);
  EXPECT_EQ(mirrored.At(1, 0), 1u);
}

TEST(Stretching, MonochromeMaskStretchedOntoColorThroughSrcAnd) {
  // The two-pass transparent copy: the mask ANDed in (1 keeps, 0 clears),
  // then the masked color ORed in.
  TDibSurface mask(MonoBitmap({"10", "01"}));
  TDibSurface dst(4, 4, 32);
  dst.Fill(0x808080);
  // With black text and a white background, 0 bits expand to all zeros and 1 bits to all ones,
  // which is what the AND needs in order to clear or keep a pixel.
  SetTextColor(dst.dc, clBlack);
  SetBkColor(dst.dc, clWhite);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, mask.dc, 0, 0, 2, 2, SRCAND));
  // Each mask pixel covers a 2 x 2 block: (0, 0) and (3, 3) fall on 1 bits and keep the gray, (2,
  // 0) and (1, 3) fall on 0 bits and turn black.
  EXPECT_EQ(dst.At(0, 0), 0x808080u);
  EXPECT_EQ(dst.At(2, 0), clBlack);
  EXPECT_EQ(dst.At(3, 3), 0x808080u);
  EXPECT_EQ(dst.At(1, 3), clBlack);
}

TEST(MaskedCopy, ForegroundWhereTheMaskIsSetBackgroundElsewhere) {
  TDibSurface src(3, 2, 32), dst(3, 2, 32);
  src.Fill(0x0000FF);
  dst.Fill(0x00FF00);
  const TOwnedBitmap owned_mask(MonoBitmap({"101", "010"}));
  const HBITMAP mask = owned_mask.Get();
  // Keep the destination under 1 bits, copy the source under 0 bits.
  ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, mask, 0, 0, 0xCCAA0029));
  EXPECT_EQ(dst.At(0, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(1, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(0, 1), 0x0000FFu);
  EXPECT_EQ(dst.At(1, 1), 0x00FF00u);
  // The foreground code fills the low three bytes, and the raster byte 0xCC of SRCCOPY moves to
  // the top as the background code.
  EXPECT_EQ(MAKEROP4(0x00AA0029, SRCCOPY), 0xCCAA0029u);

  // An offset destination reads the mask at the source's coordinates.
  dst.Fill(0x00FF00);
  // The copy reads mask columns 1 and 2 of 101, which are 0 and 1: the first pixel takes the red
  // source, the second keeps its green.
  ASSERT_TRUE(MaskBlt(dst.dc, 1, 0, 2, 1, src.dc, 1, 0, mask, 1, 0, 0xCCAA0029));
  EXPECT_EQ(dst.At(1, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
  // A mask smaller than the copy fails.
  EXPECT_FALSE(MaskBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, mask, 1, 1, 0xCCAA0029));
}

TEST(MaskedCopy, IndexedOntoTrueColorAsTheGeneralRoutineDoesIt) {
  // An 8-bit source onto 32 bits goes through a color table a mask byte at a
  // time; the same colors from a 32-bit source go pixel by pixel through the
  // general routine. Mask bytes of all 1s, all 0s and mixed, from a column
  // inside a byte and ending inside one.
  constexpr int32_t kWidth = 40;
  std::vector<RGBQUAD> colors(256);
  // The red value wraps at 256, but blue equals i, so no two entries have the same color.
  for (int i = 0; i < 256; ++i) colors[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  TDibSurface indexed(kWidth, 2, 8, colors), direct(kWidth, 2, 32);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const auto index = uint8_t(x * 5 + y * 3 + 1);
      // Written straight into the pixel memory. A row of 40 bytes is already a multiple of 4, so
      // it has no padding and row y starts at y * kWidth. The largest index is 39 * 5 + 3 + 1 =
      // 199, so none wraps.
      static_cast<uint8_t*>(indexed.bits)[y * kWidth + x] = index;
      SetPixel(direct.dc, x, y, RGB(colors[index].rgbRed, colors[index].rgbGreen, colors[index].rgbBlue));
    }
  // The second row is the exact inverse of the first, so a mask byte of all 1s in one row is all
  // 0s in the other, and each case meets both.
  const TOwnedBitmap mask(
      MonoBitmap({"1111111100000000101101001111111100000000", "0000000011111111010010110000000011111111"}));
  struct TCase {
    const char* name;
    // First column in the destination, in the source and in the mask, then the width. The last
    // case uses mask bits 10 to 14, which lie inside the second byte.
    int32_t x, sx, mx, w;
  } cases[] = {
      {"whole rows", 0, 0, 0, kWidth},
      {"mask and source from inside a byte", 2, 6, 3, 30},
      {"mask from inside a byte, source from 0", 0, 0, 7, 33},
      {"within one byte", 1, 9, 10, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDibSurface fast(kWidth, 2, 32), general(kWidth, 2, 32);
    // Both destinations start with a color that depends on the position, so a pixel kept or copied
    // by mistake differs from its neighbors.
    for (TDibSurface* dst : {&fast, &general})
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < kWidth; ++x) SetPixel(dst->dc, x, y, RGB(x, y, 99));
    ASSERT_TRUE(MaskBlt(fast.dc, c.x, 0, c.w, 2, indexed.dc, c.sx, 0, mask.Get(), c.mx, 0, 0xCCAA0029));
    ASSERT_TRUE(MaskBlt(general.dc, c.x, 0, c.w, 2, direct.dc, c.sx, 0, mask.Get(), c.mx, 0, 0xCCAA0029));
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(fast.At(x, y), general.At(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace host
