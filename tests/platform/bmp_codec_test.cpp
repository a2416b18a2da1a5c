// BMP streams: round trips of every format, the block a bitmap stream hands
// over, header and compression variants, broken streams and files another
// program opens.
#include "platform/bmp_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "support/bmp_fixture.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace host {
namespace {

using gif_test::Bmp;
using gif_test::Entries;
using gif_test::Load;
using gif_test::LoadFromBlock;
using gif_test::Pattern;
using gif_test::Put16;
using gif_test::Put32;
using gif_test::Rows;
using gif_test::Saved;

// Checks the BMP reader and writer from both ends: bitmaps saved and loaded again, and streams
// assembled byte by byte so that each header, mask and run-length variant has a known result.
// Loading is tried from a plain stream and from a bitmap stream that can give up its memory block,
// and broken input has to fail alike on both ways. The last test passes saved files to Pillow, so
// that an error shared by reader and writer can't hide. Results are compared as rows, palette
// entries or canvas colors.
struct TRoundTrip {
  TPixelFormat format;
  int32_t width;
};

class BmpRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(BmpRoundTrip, SavedAndLoadedBitmapsAreIdentical) {
  const TRoundTrip c = GetParam();
  auto b = Pattern(c.format, c.width, 5);
  const std::vector<uint8_t> file = Saved(*b);
  ASSERT_FALSE(file.empty());
  TBitmap back;
  Load(back, file);
  // 15-bit and 16-bit pixels both take two bytes, so the depth alone can't tell them apart; the
  // format must survive through what else the header says.
  EXPECT_EQ(back.GetPixelFormat(), c.format);
  EXPECT_EQ(back.GetWidth(), c.width);
  EXPECT_EQ(back.GetHeight(), 5);
  EXPECT_EQ(Rows(back), Rows(*b));
  if (PixelFormatBits(c.format) <= 8) {
    const auto a = Entries(b->GetPalette()), z = Entries(back.GetPalette());
    ASSERT_EQ(a.size(), z.size());
    // Three bytes are compared, the color parts; the fourth byte of an entry may differ.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &z[i], 3), 0) << i;
  }
  // Saving again gives the same bytes.
  EXPECT_EQ(Saved(back), file);
}

// Most widths leave a row short of a multiple of four bytes, so padding is covered: 13 pixels of 1
// bit take 2 bytes, stored as 4, and 5 of 24 bits take 15, stored as 16. Seven 4-bit pixels end in
// half a byte.
INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTrip,
                         ::testing::Values(TRoundTrip{pf1bit, 13}, TRoundTrip{pf4bit, 7}, TRoundTrip{pf8bit, 5},
                                           TRoundTrip{pf15bit, 3}, TRoundTrip{pf16bit, 3}, TRoundTrip{pf24bit, 5},
                                           TRoundTrip{pf32bit, 4}));

TEST(BmpStream, TheInMemoryBmpOfAnEightBitWriter) {
  // 5 x 3, bottom-up, 256-entry table of which 2 are used, rows of 8 bytes.
  std::vector<uint8_t> table(1024, 0);
  // Table entries are stored blue, green, red, reserved, so offset 2 within an entry is red.
  table[4 * 1 + 2] = 0xFF;  // entry 1: red
  std::vector<uint8_t> pixels(24, 0);
  pixels[0] = 1;          // stored row 0 = bottom row
  pixels[2 * 8 + 4] = 1;  // stored row 2 = top row, last pixel
  const auto file = Bmp(5, 3, 8, BI_RGB, table, pixels, 256);
  // 14 bytes of file header, 40 of info header, 1024 of table and 24 of pixels make 1102.
  ASSERT_EQ(file.size(), 1102u);
  TBitmap b;
  Load(b, file);
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_EQ(b.GetHandleType(), bmDIB);
  // ScanLine counts from the top whatever the stored order, so row 0 here is stored row 2.
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(0))[4], 1);
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(2))[0], 1);
  EXPECT_EQ(b.GetCanvas()->GetPixels(4, 0), clRed);
  EXPECT_EQ(Entries(b.GetPalette()).size(), 256u);
  RGBQUAD got[256];
  EXPECT_EQ(GetDIBColorTable(b.GetCanvas()->GetHandle(), 0, 256, got), 256u);
}

TEST(BmpStream, ABitmapStreamsBlockBecomesThePixels) {
  // Every format loads as from a memory stream; all but the 5-6-5 masks of
  // pf16bit (read through a copy) take the stream's block over.
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(PixelFormatBits(format));
    auto source = Pattern(format, 7, 4);
    std::vector<uint8_t> file = Saved(*source);
    const size_t size = file.size();
    // Taken before the move below; moving a vector hands on its buffer, so the address stays good
    // for the comparison after loading.
    const uint8_t* block = file.data();
    TBitmapStream stream(std::move(file));
    TBitmap b;
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.LoadFromStream(stream);
    // The whole load, with its change of size, format and palette, is reported once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.GetPixelFormat(), format);
    EXPECT_EQ(b.GetHandleType(), bmDIB);
    EXPECT_EQ(Rows(b), Rows(*source));
    if (PixelFormatBits(format) <= 8) {
      const auto a = Entries(source->GetPalette()), z = Entries(b.GetPalette());
      ASSERT_EQ(a.size(), z.size());
      for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &z[i], 3), 0) << i;
    }
    if (format == pf16bit) {
      EXPECT_EQ(stream.GetSize(), int64_t(size));
    } else {
      // The top row now starts where the file's first byte was: the pixels were moved to the front
      // of the block, over the headers, and the emptied stream no longer owns it.
      EXPECT_EQ(b.ScanLine(0), block);
      EXPECT_EQ(stream.GetSize(), 0);
    }
  }
}

TEST(BmpStream, TopDownBitfieldsRunLengthAndCoreHeaders) {
  {
    // Top-down 24-bit: the first stored row is the top row.
    std::vector<uint8_t> px = {1, 2, 3, 0, 4, 5, 6, 0};
    TBitmap b;
    // The negative height marks the rows as top-down. Each row is one blue, green, red triple and
    // a padding byte.
    Load(b, Bmp(1, -2, 24, BI_RGB, {}, px));
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(3, 2, 1));
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 1), RGB(6, 5, 4));
  }
  {
    // 16-bit 5-6-5 masks.
    std::vector<uint8_t> masks;
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    TBitmap b;
    // The bytes 00 F8 read as little-endian 0xF800, every red bit set; the last two pad the row.
    Load(b, Bmp(1, 1, 16, BI_BITFIELDS, masks, {0x00, 0xF8, 0, 0}));
    EXPECT_EQ(b.GetPixelFormat(), pf16bit);
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clRed);
  }
  {
    // 32-bit with the red and blue masks swapped: a custom format.
    std::vector<uint8_t> masks;
    Put32(masks, 0x0000FF);
    Put32(masks, 0x00FF00);
    Put32(masks, 0xFF0000);
    TBitmap b;
    // The low byte is red under these masks; in the usual order 0x7F would come out blue.
    Load(b, Bmp(1, 1, 32, BI_BITFIELDS, masks, {0x7F, 0, 0, 0}));
    EXPECT_EQ(b.GetPixelFormat(), pfCustom);
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(0x7F, 0, 0));
    TBitmap back;
    Load(back, Saved(b));
    EXPECT_EQ(back.GetCanvas()->GetPixels(0, 0), RGB(0x7F, 0, 0));
  }
  {
    // RLE8, 4 x 2: bottom row "run of 3 x 1, then 2", top row absolute 3 pixels.
    std::vector<uint8_t> colors(12, 0);
    colors[4 + 2] = 0xFF;  // 1: red
    colors[8 + 1] = 0xFF;  // 2: green
    // 3 1 and 1 2 are runs, 0 0 ends the row, 0 3 announces three literal pixels, padded to an
    // even length by a zero, and 0 1 ends the bitmap. The top row's fourth pixel is never written
    // and stays at index 0, black.
    const std::vector<uint8_t> rle = {3, 1, 1, 2, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1};
    TBitmap b;
    Load(b, Bmp(4, 2, 8, BI_RLE8, colors, rle, 3));
    EXPECT_EQ(b.GetCanvas()->GetPixels(2, 1), clRed);
    EXPECT_EQ(b.GetCanvas()->GetPixels(3, 1), clLime);
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clLime);
    EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clRed);
    EXPECT_EQ(b.GetCanvas()->GetPixels(3, 0), clBlack);
  }
  {
    // RLE4, 3 x 1: a run of 3 alternating nibbles 1, 2, 1.
    std::vector<uint8_t> colors(12, 0);
    colors[4 + 2] = 0xFF;
    colors[8 + 1] = 0xFF;
    TBitmap b;
    Load(b, Bmp(3, 1, 4, BI_RLE4, colors, {3, 0x12, 0, 1}, 3));
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clLime);
    EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), clRed);
  }
  {
    // The 12-byte header with 3-byte color entries.
    std::vector<uint8_t> v = {'B', 'M'};
    Put32(v, 14 + 12 + 6 + 4);
    Put32(v, 0);
    Put32(v, 14 + 12 + 6);
    Put32(v, 12);
    Put16(v, 2);
    Put16(v, 1);
    Put16(v, 1);
    Put16(v, 1);
    // Two blue, green, red entries, black and lime, then the row: 0x40 is binary 01000000, so
    // pixel 0 takes entry 0 and pixel 1 entry 1.
    v.insert(v.end(), {0, 0, 0, 0, 0xFF, 0, 0x40, 0, 0, 0});
    TBitmap b;
    Load(b, v);
    EXPECT_EQ(b.GetPixelFormat(), pf1bit);
    EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlack);
    EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clLime);
  }
}

TEST(BmpStream, BrokenStreamsFailAndLeaveTheBitmapAsItWas) {
  auto good = Pattern(pf8bit, 4, 4);
  const auto file = Saved(*good);
  std::vector<std::vector<uint8_t>> broken = {
      {}, {'B', 'M', 0}, std::vector<uint8_t>(file.begin(), file.end() - 20),  // pixels cut short
  };
  auto bad_signature = file;
  bad_signature[0] = 'X';
  broken.push_back(bad_signature);
  auto bad_bits = file;
  // Offset 28 holds the bit count, 14 bytes into the info header; 7 is no BMP depth.
  bad_bits[28] = 7;
  broken.push_back(bad_bits);
  auto huge = file;  // 0x40000000 x 4: more pixels than any stream holds
  // Byte 21 is the top byte of the width, making it 0x40000004. Times 4 rows that wraps to 16 in
  // 32 bits, exactly the real pixel size, so the size has to be computed wider.
  huge[21] = 0x40;
  broken.push_back(huge);
  auto rle_on_24 = Bmp(1, 1, 24, BI_RLE8, {}, {0, 0, 0, 0});
  broken.push_back(rle_on_24);
  auto zero_width = Bmp(0, 1, 24, BI_RGB, {}, {0, 0, 0, 0});
  broken.push_back(zero_width);

  for (size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    for (auto load : {Load, LoadFromBlock}) {
      TBitmap b;
      // Each load starts from a filled bitmap, so a failure that had already cleared or resized it
      // would show in the rows.
      b.Assign(good.get());
      EXPECT_THROW(load(b, broken[i]), EInvalidGraphic);
      EXPECT_EQ(Rows(b), Rows(*good));
    }
  }
}

TEST(BmpStream, FilesOpenInAnotherProgram) {
  if (!gif_test::HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  const char* python = gif_test::kPillowPython;
  gif_test::TTempFolder folder;
  struct TCase {
    TPixelFormat format;
    const char* mode;
  } cases[] = {{pf1bit, "1"}, {pf4bit, "P"}, {pf8bit, "P"}, {pf24bit, "RGB"}, {pf32bit, "RGB"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(PixelFormatBits(c.format));
    auto b = Pattern(c.format, 7, 3);
    const std::string path = folder.File("x" + std::to_string(PixelFormatBits(c.format)) + ".bmp");
    b->SaveToFile(path);
    // Pillow reads pixels lazily; load() forces the decoding, so bad pixel data fails here and not
    // just a bad header.
    const auto r = gif_test::RunProgram(
        python, {"-c",
                 "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]); im.load()\n"
                 "print(im.size[0], im.size[1], im.mode, '%d,%d,%d' % im.convert('RGB').getpixel((0, 0)))",
                 path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const TColor c0 = b->GetCanvas()->GetPixels(0, 0);
    // The color comes from the bitmap's own canvas, so both programs must agree on the top left
    // pixel, which also depends on the row order.
    const std::string expected = std::string("7 3 ") + c.mode + " " + std::to_string(GetRValue(c0)) + "," +
                                 std::to_string(GetGValue(c0)) + "," + std::to_string(GetBValue(c0)) + "\n";
    EXPECT_EQ(r.out, expected);
  }
}

}  // namespace
}  // namespace host
