/*
 * Checks the two helpers that work on a bitmap's rows. TDIBWriter gathers rows in memory of its
 * own, which it gets at the first GetScanline, and hands the image to its target in UpdateBitmap
 * or at the latest when it is destroyed. For this reason some tests keep the writer in an inner
 * block and examine the target after it. TDIBReader converts a bitmap to the wanted format and
 * then lends out its rows. The bytes a writer delivers are caught by a bitmap that records what it
 * is loaded from.
 */
#include "gif/color/dib.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gif/format/exception.h"
#include "gif/format/messages.h"
#include "platform/internal/byte_order.h"
#include "support/render_probe.h"

namespace gif {

using namespace host;
namespace {

// Keeps a copy of every stream it is loaded from.
class TCapturingBitmap : public TBitmap {
 public:
  // Reading uses up the stream, so the base class loads from a copy of the bytes. The bitmap then
  // ends up as a normal load would leave it, and each delivery adds one entry to loads.
  void LoadFromStream(TStream& Stream) override {
    std::vector<uint8_t> bytes(size_t(Stream.GetSize() - Stream.GetPosition()));
    Stream.ReadBuffer(bytes.data(), int32_t(bytes.size()));
    loads.push_back(bytes);
    TMemoryStream copy(bytes);
    TBitmap::LoadFromStream(copy);
  }
  std::vector<std::vector<uint8_t>> loads;
};

// The three channels lie in separate ranges, so swapped channels would be noticed: entry 7 is 17,
// 107, 207. The flag is not zero, which lets a test see that it does not get into the color table.
std::vector<PALETTEENTRY> sixteen_entries() {
  std::vector<PALETTEENTRY> entries;
  for (int i = 0; i < 16; ++i) entries.push_back({uint8_t(10 + i), uint8_t(100 + i), uint8_t(200 + i), PC_NOCOLLAPSE});
  return entries;
}

// Only TException is caught. An exception of another type leaves this function, and GoogleTest
// reports it as a failure of the test.
template <class TException>
void expect_error(const std::function<void()>& Call, const std::string& Message) {
  try {
    Call();
    ADD_FAILURE() << "no exception, expected " << Message;
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, Message);
  }
}

TEST(DIBWriter, ColorTableComesFromThePalette) {
  const TOwnedPalette sixteen = gif_test::PaletteOf(sixteen_entries());
  struct TCase {
    const char* name;
    HPALETTE palette;
    uint32_t important;
  } cases[] = {{"no palette", NullHandle, 0}, {"16 entries", sixteen.Get(), 16}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap target;
    TDIBWriter writer(target, pf8bit, 5, 3, c.palette);
    EXPECT_FALSE(writer.HasDIB());
    // Asking for a row is what creates the DIB, so the call is needed even though its result is
    // not used.
    writer.GetScanline(0);
    // The size is a 40-byte header plus 256 table entries of 4 bytes. The table is always full
    // size at 8 bits, and only the count of important colors tells how many came from the palette.
    ASSERT_EQ(writer.GetDIBInfoSize(), 1064);
    const uint8_t* info = writer.GetDIBInfo();
    EXPECT_EQ(get_le32(info + 32), 256u);  // biClrUsed
    EXPECT_EQ(get_le32(info + 36), c.important);
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t* entry = info + 40 + 4 * i;
      if (i < c.important) {
        EXPECT_EQ(entry[0], 200 + i);  // blue, green, red, 0
        EXPECT_EQ(entry[1], 100 + i);
        EXPECT_EQ(entry[2], 10 + i);
        EXPECT_EQ(entry[3], 0);
      } else {
        EXPECT_EQ(get_le32(entry), 0u) << i;
      }
    }
  }
}

TEST(DIBWriter, RowsArePaddedAndBottomUp) {
  struct TCase {
    TPixelFormat format;
    int32_t width;
    int32_t stride;
  } cases[] = {{pf24bit, 5, 16}, {pf8bit, 5, 8}, {pf8bit, 4, 4}, {pf24bit, 1, 4}};
  for (const TCase& c : cases) {
    TBitmap target;
    TDIBWriter writer(target, c.format, c.width, 10, NullHandle);
    // Rows are rounded up to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and are
    // stored in 16, and 5 pixels at 8 bits are stored in 8.
    EXPECT_EQ(writer.GetStride(), c.stride);
    uint8_t* top = writer.GetScanline(0);
    uint8_t* bottom = writer.GetScanline(9);
    EXPECT_EQ(top - bottom, 9 * c.stride);  // row 0 is stored row 9
    EXPECT_EQ(writer.GetDIBBitsSize(), 10 * c.stride);
    EXPECT_EQ(writer.GetDIBInfoSize(), c.format == pf8bit ? 1064 : 40);
    if (c.format == pf24bit) {
      // At 24 bits the pixels hold their colors themselves, so there is no color table and its
      // count is 0.
      EXPECT_EQ(get_le32(writer.GetDIBInfo() + 32), 0u);
    }
    for (int32_t row : {10, -1})
      expect_error<EInvalidGraphicOperation>([&] { writer.GetScanline(row); }, SScanLine.Text());
  }
}

TEST(DIBWriter, DeliversABmpStream) {
  const TOwnedPalette sixteen = gif_test::PaletteOf(sixteen_entries());
  TCapturingBitmap target;
  {
    // The inner block ends the writer's life, and that is what delivers the image here, since
    // UpdateBitmap is not called.
    TDIBWriter writer(target, pf8bit, 5, 3, sixteen.Get());
    for (int32_t y = 0; y < 3; ++y) {
      uint8_t* row = writer.GetScanline(y);
      for (int32_t x = 0; x < 5; ++x) row[x] = uint8_t(y * 5 + x);
    }
  }
  ASSERT_EQ(target.loads.size(), 1u);
  const std::vector<uint8_t>& s = target.loads[0];
  ASSERT_EQ(s.size(), 1102u);  // 14 + 1064 + 3 rows of 8
  // 19778 is 0x4D42, the letters BM at the start of a BMP file. The pixel offset checked below is
  // 14 + 1064 = 1078.
  EXPECT_EQ(get_le16(&s[0]), 19778);
  EXPECT_EQ(get_le32(&s[2]), 1102u);
  EXPECT_EQ(get_le32(&s[6]), 0u);
  EXPECT_EQ(get_le32(&s[10]), 1078u);
  const uint8_t* h = &s[14];
  EXPECT_EQ(get_le32(h), 40u);
  EXPECT_EQ(get_le32(h + 4), 5u);
  EXPECT_EQ(get_le32(h + 8), 3u);
  EXPECT_EQ(get_le16(h + 12), 1);
  EXPECT_EQ(get_le16(h + 14), 8);
  // These four fields are the compression, the image size and the two resolutions, and a plain
  // uncompressed BMP may leave them all at 0.
  for (int field : {16, 20, 24, 28}) EXPECT_EQ(get_le32(h + field), 0u);
  EXPECT_EQ(get_le32(h + 32), 256u);
  EXPECT_EQ(get_le32(h + 36), 16u);
  // The first stored byte belongs to row 2, which was filled from 2 * 5 + 0 = 10.
  EXPECT_EQ(s[1078], 10);  // bottom row first

  EXPECT_EQ(target.GetWidth(), 5);
  EXPECT_EQ(target.GetHeight(), 3);
  EXPECT_EQ(target.GetPixelFormat(), pf8bit);
  for (int32_t y = 0; y < 3; ++y) {
    const uint8_t* row = static_cast<uint8_t*>(target.ScanLine(y));
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(row[x], y * 5 + x);
  }
  std::vector<PALETTEENTRY> colors(256);
  ASSERT_EQ(GetPaletteEntries(target.GetPalette(), 0, 256, colors.data()), 256u);
  // Entry 7 went from the palette into the color table and back, with red and blue each returned
  // to their own place.
  EXPECT_EQ(colors[7].peRed, 17);
  EXPECT_EQ(colors[7].peGreen, 107);
  EXPECT_EQ(colors[7].peBlue, 207);
}

TEST(DIBWriter, DeliversTwentyFourBitPixels) {
  TBitmap target;
  int changes = 0;
  // The handler counts notifications: the delivery must raise exactly one, and the writer's
  // destruction afterwards must not add a second.
  target.OnChange = [&](TObject*) { ++changes; };
  {
    TDIBWriter writer(target, pf24bit, 2, 2, NullHandle);
    for (int32_t y = 0; y < 2; ++y) {
      uint8_t* row = writer.GetScanline(y);
      for (int32_t i = 0; i < 6; ++i) row[i] = uint8_t(y * 6 + i);
    }
    // The writer's block, from its file header on, becomes the target's rows.
    const uint8_t* block = writer.GetDIBInfo() - 14;
    // The address has to be taken before this call, because the writer gives its memory away here
    // and has no DIB afterwards.
    writer.UpdateBitmap();
    EXPECT_FALSE(writer.HasDIB());
    EXPECT_EQ(target.ScanLine(0), block);
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(target.GetPixelFormat(), pf24bit);
  for (int32_t y = 0; y < 2; ++y) {
    const uint8_t* row = static_cast<uint8_t*>(target.ScanLine(y));
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(row[i], y * 6 + i);
  }
}

// A writer that was never asked for a row has nothing to deliver, so its target is neither loaded
// nor resized.
TEST(DIBWriter, WithoutRowsLeavesTheTargetAlone) {
  TCapturingBitmap target;
  { TDIBWriter writer(target, pf8bit, 5, 3, NullHandle); }
  EXPECT_TRUE(target.loads.empty());
  EXPECT_TRUE(target.GetEmpty());
  // Delivered once, by UpdateBitmap; destruction has nothing left to deliver.
  {
    TDIBWriter writer(target, pf8bit, 1, 1, NullHandle);
    writer.GetScanline(0)[0] = 0;
    writer.UpdateBitmap();
  }
  EXPECT_EQ(target.loads.size(), 1u);
}

TEST(DIBWriter, RefusesBadFormatsAndSizes) {
  TBitmap target;
  struct TCase {
    TPixelFormat format;
    int32_t width, height;
    std::string message;
  } cases[] = {
      {pf4bit, 5, 5, sInvalidPixelFormat.Text()}, {pf32bit, 5, 5, sInvalidPixelFormat.Text()},
      {pf1bit, 0, 0, sInvalidPixelFormat.Text()}, {pf8bit, 0, 3, sBadDimension.Text()},
      {pf24bit, 3, 0, sBadDimension.Text()},
  };
  // The format is checked before the size: pf1bit with 0 by 0 is wrong in both and must report the
  // pixel format.
  for (const TCase& c : cases)
    expect_error<GIFException>([&] { TDIBWriter writer(target, c.format, c.width, c.height, NullHandle); }, c.message);

  // Pixel memory that cannot be had: a negative width, or more than a BMP
  // stream can hold.
  for (int32_t width : {-4, 100000}) {
    // The constructor accepts these sizes and the failure comes with the first row. 100000 * 3 *
    // 100000 is 30000000000 bytes, far more than a 32-bit size field can express.
    TDIBWriter writer(target, pf24bit, width, 100000, NullHandle);
    expect_error<EOutOfMemory>([&] { writer.GetScanline(0); }, sOutOfMemDIB.Text());
    EXPECT_FALSE(writer.HasDIB());
  }
  // A negative height is accepted, but no row can be asked for.
  TDIBWriter upside(target, pf8bit, 4, -2, NullHandle);
  for (int32_t row : {0, 1, -1})
    expect_error<EInvalidGraphicOperation>([&] { upside.GetScanline(row); }, SScanLine.Text());
  EXPECT_TRUE(target.GetEmpty());
}

TEST(DIBReader, ConvertsTheBitmapInPlace) {
  TBitmap source;
  source.SetPixelFormat(pf8bit);
  source.SetSize(3, 2);
  uint8_t* row = static_cast<uint8_t*>(source.ScanLine(1));
  row[0] = 0;
  row[1] = 255;
  row[2] = 100;
  std::vector<PALETTEENTRY> colors(256);
  // The colors are copied out before the reader exists, because its conversion replaces the
  // indices with colors.
  GetPaletteEntries(source.GetPalette(), 0, 256, colors.data());
  {
    TDIBReader reader(source, pf24bit);
    EXPECT_EQ(source.GetPixelFormat(), pf24bit);
    const uint8_t* pixels = reader.GetScanline(1);
    for (int x = 0; x < 3; ++x) {
      const PALETTEENTRY& c = colors[x == 0 ? 0 : x == 1 ? 255 : 100];
      EXPECT_EQ(pixels[3 * x + 0], c.peBlue) << x;
      EXPECT_EQ(pixels[3 * x + 1], c.peGreen) << x;
      EXPECT_EQ(pixels[3 * x + 2], c.peRed) << x;
    }
    // Equal addresses show that the reader lends the bitmap's own memory, not a copy.
    EXPECT_EQ(reader.GetScanline(0), source.ScanLine(0));  // the host's own row
  }
  // The conversion outlasts the reader: the bitmap does not return to 8 bits when the reader is
  // destroyed.
  EXPECT_EQ(source.GetPixelFormat(), pf24bit);
}

}  // namespace
}  // namespace gif
