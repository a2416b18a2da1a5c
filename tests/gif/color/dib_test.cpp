/*
 * Tests how pixels pass between memory and a host bitmap: TDIBWriter builds a BMP image in memory
 * and hands it to its target, while TDIBReader converts a bitmap and gives access to its rows. A
 * writer has no pixel memory until the first GetScanline, and it delivers once, through
 * UpdateBitmap or else on destruction. That is why many tests put the writer in its own block and
 * look at the target after it. Expected sizes come from the BMP layout: a 14-byte file header, a
 * 40-byte info header, 4 bytes per table entry, and rows padded to 4 bytes.
 */
#include "gif/color/dib.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gif/format/exception.h"
#include "gif/format/messages.h"
#include "platform/byte_order.h"
#include "support/render_probe.h"

namespace gif {

using namespace host;
namespace {

// Keeps a copy of every stream it is loaded from.
class TCapturingBitmap : public TBitmap {
 public:
  // Reading the bytes uses up the stream, so the base class loads from a second stream over the
  // copy. The target thus still becomes a real bitmap.
  void LoadFromStream(TStream& Stream) override {
    std::vector<uint8_t> Bytes(size_t(Stream.GetSize() - Stream.GetPosition()));
    Stream.ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
    Loads.push_back(Bytes);
    TMemoryStream Copy(Bytes);
    TBitmap::LoadFromStream(Copy);
  }
  std::vector<std::vector<uint8_t>> Loads;
};

// The channels start at 10, 100 and 200, so a swapped channel or a shifted entry gives a wrong
// number: entry 7 is 17, 107, 207.
std::vector<PALETTEENTRY> sixteen_entries() {
  std::vector<PALETTEENTRY> Entries;
  for (int i = 0; i < 16; ++i) Entries.push_back({uint8_t(10 + i), uint8_t(100 + i), uint8_t(200 + i), PC_NOCOLLAPSE});
  return Entries;
}

// Passes if Call throws a TException whose text equals Message. Another type of exception is not
// caught here and fails the test that made the call.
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
  const TOwnedPalette Sixteen = gif_test::PaletteOf(sixteen_entries());
  struct TCase {
    const char* Name;
    HPALETTE Palette;
    uint32_t Important;
  } Cases[] = {{"no palette", NullHandle, 0}, {"16 entries", Sixteen.Get(), 16}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TBitmap Target;
    TDIBWriter Writer(Target, pf8bit, 5, 3, c.Palette);
    EXPECT_FALSE(Writer.HasDIB());
    Writer.GetScanline(0);
    // 40 bytes of header and 256 entries of 4 bytes, even if the palette has 16 colors or is
    // missing.
    ASSERT_EQ(Writer.GetDIBInfoSize(), 1064);
    const uint8_t* Info = Writer.GetDIBInfo();
    EXPECT_EQ(GetLE32(Info + 32), 256u);  // biClrUsed
    // The real number of palette colors is kept in this field, biClrImportant, as the one before
    // it stays at 256.
    EXPECT_EQ(GetLE32(Info + 36), c.Important);
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t* Entry = Info + 40 + 4 * i;
      if (i < c.Important) {
        EXPECT_EQ(Entry[0], 200 + i);  // blue, green, red, 0
        EXPECT_EQ(Entry[1], 100 + i);
        EXPECT_EQ(Entry[2], 10 + i);
        EXPECT_EQ(Entry[3], 0);
      } else {
        EXPECT_EQ(GetLE32(Entry), 0u) << i;
      }
    }
  }
}

TEST(DIBWriter, RowsArePaddedAndBottomUp) {
  struct TCase {
    TPixelFormat Format;
    int32_t Width;
    // Bytes per row, rounded up to a multiple of 4: five 24-bit pixels take 15 bytes and get 16,
    // five 8-bit ones get 8.
    int32_t Stride;
  } Cases[] = {{pf24bit, 5, 16}, {pf8bit, 5, 8}, {pf8bit, 4, 4}, {pf24bit, 1, 4}};
  for (const TCase& c : Cases) {
    TBitmap Target;
    TDIBWriter Writer(Target, c.Format, c.Width, 10, NullHandle);
    EXPECT_EQ(Writer.GetStride(), c.Stride);
    uint8_t* Top = Writer.GetScanline(0);
    uint8_t* Bottom = Writer.GetScanline(9);
    EXPECT_EQ(Top - Bottom, 9 * c.Stride);  // row 0 is stored row 9
    EXPECT_EQ(Writer.GetDIBBitsSize(), 10 * c.Stride);
    EXPECT_EQ(Writer.GetDIBInfoSize(), c.Format == pf8bit ? 1064 : 40);
    if (c.Format == pf24bit) {
      EXPECT_EQ(GetLE32(Writer.GetDIBInfo() + 32), 0u);
    }
    // The first invalid row on either side of 0 to 9.
    for (int32_t Row : {10, -1})
      expect_error<EInvalidGraphicOperation>([&] { Writer.GetScanline(Row); }, SScanLine.Text());
  }
}

TEST(DIBWriter, DeliversABmpStream) {
  const TOwnedPalette Sixteen = gif_test::PaletteOf(sixteen_entries());
  TCapturingBitmap Target;
  {
    TDIBWriter Writer(Target, pf8bit, 5, 3, Sixteen.Get());
    for (int32_t y = 0; y < 3; ++y) {
      uint8_t* Row = Writer.GetScanline(y);
      for (int32_t x = 0; x < 5; ++x) Row[x] = uint8_t(y * 5 + x);
    }
  }
  ASSERT_EQ(Target.Loads.size(), 1u);
  const std::vector<uint8_t>& S = Target.Loads[0];
  ASSERT_EQ(S.size(), 1102u);  // 14 + 1064 + 3 rows of 8
  // 19778 is 0x4D42, the letters BM in little-endian order.
  EXPECT_EQ(GetLE16(&S[0]), 19778);
  EXPECT_EQ(GetLE32(&S[2]), 1102u);
  EXPECT_EQ(GetLE32(&S[6]), 0u);
  // Offset of the pixels: 14 + 1064.
  EXPECT_EQ(GetLE32(&S[10]), 1078u);
  const uint8_t* h = &S[14];
  EXPECT_EQ(GetLE32(h), 40u);
  EXPECT_EQ(GetLE32(h + 4), 5u);
  EXPECT_EQ(GetLE32(h + 8), 3u);
  EXPECT_EQ(GetLE16(h + 12), 1);
  EXPECT_EQ(GetLE16(h + 14), 8);
  // Compression, image size and the two resolutions, which may be zero in an uncompressed BMP.
  for (int Field : {16, 20, 24, 28}) EXPECT_EQ(GetLE32(h + Field), 0u);
  EXPECT_EQ(GetLE32(h + 32), 256u);
  EXPECT_EQ(GetLE32(h + 36), 16u);
  // Row 2 is stored first, and its first pixel is 2 * 5 + 0 = 10.
  EXPECT_EQ(S[1078], 10);  // bottom row first

  EXPECT_EQ(Target.GetWidth(), 5);
  EXPECT_EQ(Target.GetHeight(), 3);
  EXPECT_EQ(Target.GetPixelFormat(), pf8bit);
  for (int32_t y = 0; y < 3; ++y) {
    const uint8_t* Row = static_cast<uint8_t*>(Target.ScanLine(y));
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(Row[x], y * 5 + x);
  }
  std::vector<PALETTEENTRY> Colors(256);
  ASSERT_EQ(GetPaletteEntries(Target.GetPalette(), 0, 256, Colors.data()), 256u);
  EXPECT_EQ(Colors[7].peRed, 17);
  EXPECT_EQ(Colors[7].peGreen, 107);
  EXPECT_EQ(Colors[7].peBlue, 207);
}

TEST(DIBWriter, DeliversTwentyFourBitPixels) {
  TBitmap Target;
  int Changes = 0;
  Target.OnChange = [&](TObject*) { ++Changes; };
  {
    TDIBWriter Writer(Target, pf24bit, 2, 2, NullHandle);
    for (int32_t y = 0; y < 2; ++y) {
      uint8_t* Row = Writer.GetScanline(y);
      for (int32_t i = 0; i < 6; ++i) Row[i] = uint8_t(y * 6 + i);
    }
    // The writer's block, from its file header on, becomes the target's rows.
    const uint8_t* Block = Writer.GetDIBInfo() - 14;
    Writer.UpdateBitmap();
    EXPECT_FALSE(Writer.HasDIB());
    EXPECT_EQ(Target.ScanLine(0), Block);
  }
  // Counted after the writer is gone, so this also shows that its destruction did not change the
  // target a second time.
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Target.GetPixelFormat(), pf24bit);
  for (int32_t y = 0; y < 2; ++y) {
    const uint8_t* Row = static_cast<uint8_t*>(Target.ScanLine(y));
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Row[i], y * 6 + i);
  }
}

TEST(DIBWriter, WithoutRowsLeavesTheTargetAlone) {
  TCapturingBitmap Target;
  { TDIBWriter Writer(Target, pf8bit, 5, 3, NullHandle); }
  EXPECT_TRUE(Target.Loads.empty());
  EXPECT_TRUE(Target.GetEmpty());
  // Delivered once, by UpdateBitmap; destruction has nothing left to deliver.
  {
    TDIBWriter Writer(Target, pf8bit, 1, 1, NullHandle);
    Writer.GetScanline(0)[0] = 0;
    Writer.UpdateBitmap();
  }
  EXPECT_EQ(Target.Loads.size(), 1u);
}

TEST(DIBWriter, RefusesBadFormatsAndSizes) {
  TBitmap Target;
  struct TCase {
    TPixelFormat Format;
    int32_t Width, Height;
    std::string Message;
  } Cases[] = {
      {pf4bit, 5, 5, sInvalidPixelFormat.Text()}, {pf32bit, 5, 5, sInvalidPixelFormat.Text()},
      {pf1bit, 0, 0, sInvalidPixelFormat.Text()}, {pf8bit, 0, 3, sBadDimension.Text()},
      {pf24bit, 3, 0, sBadDimension.Text()},
  };
  // The format is checked before the size: pf1bit with 0 x 0 reports the format.
  for (const TCase& c : Cases)
    expect_error<GIFException>([&] { TDIBWriter Writer(Target, c.Format, c.Width, c.Height, NullHandle); }, c.Message);

  // Pixel memory that cannot be had: a negative width, or more than a BMP
  // stream can hold.
  for (int32_t Width : {-4, 100000}) {
    // The constructor accepts these sizes, and the failure comes with the first row. At width
    // 100000 the pixels would take 3 * 100000 * 100000 = 30 billion bytes, beyond the 32-bit size
    // field of a BMP file.
    TDIBWriter Writer(Target, pf24bit, Width, 100000, NullHandle);
    expect_error<EOutOfMemory>([&] { Writer.GetScanline(0); }, sOutOfMemDIB.Text());
    EXPECT_FALSE(Writer.HasDIB());
  }
  // A negative height is accepted, but no row can be asked for.
  TDIBWriter Upside(Target, pf8bit, 4, -2, NullHandle);
  for (int32_t Row : {0, 1, -1})
    expect_error<EInvalidGraphicOperation>([&] { Upside.GetScanline(Row); }, SScanLine.Text());
  EXPECT_TRUE(Target.GetEmpty());
}

TEST(DIBReader, ConvertsTheBitmapInPlace) {
  TBitmap Source;
  Source.SetPixelFormat(pf8bit);
  Source.SetSize(3, 2);
  uint8_t* Row = static_cast<uint8_t*>(Source.ScanLine(1));
  Row[0] = 0;
  Row[1] = 255;
  Row[2] = 100;
  std::vector<PALETTEENTRY> Colors(256);
  // Copied before the reader is made, because the conversion replaces indices with colors and the
  // old table is needed to work out what to expect.
  GetPaletteEntries(Source.GetPalette(), 0, 256, Colors.data());
  {
    TDIBReader Reader(Source, pf24bit);
    EXPECT_EQ(Source.GetPixelFormat(), pf24bit);
    const uint8_t* Pixels = Reader.GetScanline(1);
    for (int x = 0; x < 3; ++x) {
      const PALETTEENTRY& c = Colors[x == 0 ? 0 : x == 1 ? 255 : 100];
      EXPECT_EQ(Pixels[3 * x + 0], c.peBlue) << x;
      EXPECT_EQ(Pixels[3 * x + 1], c.peGreen) << x;
      EXPECT_EQ(Pixels[3 * x + 2], c.peRed) << x;
    }
    // The reader returns the bitmap's own memory, not a copy, so its rows depend on the bitmap
    // staying alive and unchanged in format.
    EXPECT_EQ(Reader.GetScanline(0), Source.ScanLine(0));  // the host's own row
  }
  // The conversion is not undone when the reader goes away.
  EXPECT_EQ(Source.GetPixelFormat(), pf24bit);
}

}  // namespace
}  // namespace gif
