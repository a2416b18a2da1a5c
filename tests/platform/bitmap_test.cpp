// The host bitmap: formats and their conversion, rows, palettes,
// transparency, copies, handles and BMP streams.
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/colors.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace host {
namespace {

int32_t BitsOf(TPixelFormat f) {
  switch (f) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    default:
      return 32;
  }
}

// A bitmap of Format whose rows hold a byte pattern (valid pixel values).
std::unique_ptr<TBitmap> Pattern(TPixelFormat Format, int32_t W, int32_t H) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(Format);
  b->SetSize(W, H);
  const int32_t bytes = (W * BitsOf(Format) + 7) / 8;
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t i = 0; i < bytes; ++i) row[i] = uint8_t(y * 37 + i * 11 + 5);
    if (Format == pf15bit)
      for (int32_t i = 1; i < bytes; i += 2) row[i] &= 0x7F;
    if (Format == pf32bit)
      for (int32_t i = 3; i < bytes; i += 4) row[i] = 0;
    if (BitsOf(Format) < 8 && (W * BitsOf(Format)) % 8 != 0)
      row[bytes - 1] &= uint8_t(0xFF << (8 - (W * BitsOf(Format)) % 8));
  }
  return b;
}

std::vector<uint8_t> Rows(TBitmap& b) {
  std::vector<uint8_t> out;
  const int32_t bytes = (b.GetWidth() * BitsOf(b.GetPixelFormat()) + 7) / 8;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.ScanLine(y));
    out.insert(out.end(), row, row + bytes);
  }
  return out;
}

std::vector<uint8_t> Saved(TBitmap& b) {
  TMemoryStream s;
  b.SaveToStream(s);
  return s.Bytes();
}

void Load(TBitmap& b, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  b.LoadFromStream(s);
}

void LoadFromBlock(TBitmap& b, const std::vector<uint8_t>& bytes) {
  TBitmapStream s(bytes);
  b.LoadFromStream(s);
}

std::vector<PALETTEENTRY> Entries(HPALETTE p) {
  std::vector<PALETTEENTRY> e(GetPaletteEntries(p, 0, 0, nullptr));
  GetPaletteEntries(p, 0, uint32_t(e.size()), e.data());
  return e;
}

HPALETTE MakePalette(const std::vector<TColor>& colors) {
  LOGPALETTE lp;
  lp.palNumEntries = uint16_t(colors.size());
  for (size_t i = 0; i < colors.size(); ++i)
    lp.palPalEntry[i] = {GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
  return CreatePalette(&lp);
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

// A BMP file with a 40-byte header; Extra (masks, colors) goes between the
// header and the pixels.
std::vector<uint8_t> Bmp(int32_t W, int32_t H, int Bits, uint32_t Compression, const std::vector<uint8_t>& Extra,
                         const std::vector<uint8_t>& Pixels, uint32_t ClrUsed = 0) {
  std::vector<uint8_t> v = {'B', 'M'};
  Put32(v, uint32_t(54 + Extra.size() + Pixels.size()));
  Put32(v, 0);
  Put32(v, uint32_t(54 + Extra.size()));
  Put32(v, 40);
  Put32(v, uint32_t(W));
  Put32(v, uint32_t(H));
  Put16(v, 1);
  Put16(v, uint32_t(Bits));
  Put32(v, Compression);
  Put32(v, uint32_t(Pixels.size()));
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, ClrUsed);
  Put32(v, 0);
  v.insert(v.end(), Extra.begin(), Extra.end());
  v.insert(v.end(), Pixels.begin(), Pixels.end());
  return v;
}

TEST(Bitmap, CreatedEmptyAndSizedAsADeviceBitmap) {
  TBitmap b;
  EXPECT_TRUE(b.GetEmpty());
  EXPECT_EQ(b.GetWidth(), 0);
  EXPECT_EQ(b.GetHandle(), 0u);
  EXPECT_EQ(b.GetPixelFormat(), pfDevice);
  EXPECT_EQ(b.GetPalette(), 0u);
  b.SetWidth(3);
  EXPECT_TRUE(b.GetEmpty());
  b.SetHeight(2);
  ASSERT_FALSE(b.GetEmpty());
  EXPECT_EQ(b.GetHandleType(), bmDDB);
  EXPECT_EQ(b.GetPixelFormat(), pfDevice);
  EXPECT_EQ(b.GetCanvas()->GetClipRect(), Rect(0, 0, 3, 2));
}

TEST(Bitmap, ResizingKeepsTheTopLeftPixels) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  b.GetCanvas()->SetPixels(1, 1, clRed);
  b.SetSize(3, 3);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clRed);
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 2), clBlack);
  EXPECT_EQ(b.GetPixelFormat(), pf24bit);
  b.SetSize(0, 3);
  EXPECT_TRUE(b.GetEmpty());
  b.SetWidth(1);
  EXPECT_EQ(b.GetPixelFormat(), pf24bit);

  // Every kind of bitmap keeps its kind: monochrome device bitmaps and
  // sections with masks of their own.
  TBitmap mono;
  mono.SetHandle(CreateBitmap(2, 2, 1, 1, nullptr));
  mono.SetSize(5, 1);
  EXPECT_TRUE(mono.GetMonochrome());
  std::vector<uint8_t> masks;
  Put32(masks, 0x0000FF);
  Put32(masks, 0x00FF00);
  Put32(masks, 0xFF0000);
  TBitmap custom;
  Load(custom, Bmp(1, 1, 32, BI_BITFIELDS, masks, {0x7F, 0, 0, 0}));
  custom.SetSize(2, 2);
  EXPECT_EQ(custom.GetPixelFormat(), pfCustom);
  EXPECT_EQ(custom.GetCanvas()->GetPixels(0, 0), RGB(0x7F, 0, 0));
  custom.SetSize(0, 0);
  custom.SetSize(1, 1);
  EXPECT_EQ(custom.GetPixelFormat(), pf32bit);
}

TEST(Bitmap, ScanLineZeroIsTheTopRow) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 3);
  auto* top = static_cast<uint8_t*>(b.ScanLine(0));
  top[0] = 0x30;  // blue
  top[1] = 0x20;  // green
  top[2] = 0x10;  // red
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(1)) - top, 8);  // rows padded to 4 bytes
  EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);

  // A device bitmap becomes a section of the same depth.
  TBitmap device;
  device.SetSize(1, 1);
  device.GetCanvas()->SetPixels(0, 0, RGB(1, 2, 3));
  const auto* px = static_cast<const uint8_t*>(device.ScanLine(0));
  EXPECT_EQ(device.GetHandleType(), bmDIB);
  EXPECT_EQ(device.GetPixelFormat(), pf32bit);
  EXPECT_EQ(px[0], 3);
  EXPECT_EQ(px[2], 1);
}

TEST(Bitmap, PixelFormatConversionKeepsColorsOrTakesTheNearest) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 1);
  b.GetCanvas()->SetPixels(0, 0, RGB(255, 0, 0));
  b.GetCanvas()->SetPixels(1, 0, RGB(0, 0, 250));
  b.GetCanvas()->SetPixels(2, 0, RGB(52, 101, 150));

  b.SetPixelFormat(pf8bit);  // the halftone colors
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), RGB(51, 102, 153));
  EXPECT_EQ(Entries(b.GetPalette()).size(), 256u);

  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), RGB(51, 102, 153));
  b.SetPixelFormat(pf15bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), RGB(255, 0, 0));
  b.SetPixelFormat(pf1bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlack);
  EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(Bitmap, MoreBitsKeepTheIndicesAndColorTable) {
  TBitmap b;
  b.SetPalette(MakePalette({clRed, clLime, clBlue}));
  b.SetPixelFormat(pf4bit);
  b.SetSize(3, 1);
  static_cast<uint8_t*>(b.ScanLine(0))[0] = 0x21;
  static_cast<uint8_t*>(b.ScanLine(0))[1] = 0x00;
  b.SetPixelFormat(pf8bit);
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], 2);
  EXPECT_EQ(row[1], 1);
  EXPECT_EQ(row[2], 0);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlue);
}

TEST(Bitmap, PaletteSetTakesOwnershipAndRecolorsIndexedPixels) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(2, 1);
  static_cast<uint8_t*>(b.ScanLine(0))[1] = 1;
  const HPALETTE p = MakePalette({clWhite, clRed});
  b.SetPalette(p);
  EXPECT_EQ(b.GetPalette(), p);
  EXPECT_TRUE(b.GetPaletteModified());
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(0))[1], 1);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clRed);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clWhite);

  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(1, 1);
  rgb.SetPalette(MakePalette({clRed}));  // kept, but the pixels are RGB
  EXPECT_NE(rgb.GetPalette(), 0u);
  const HPALETTE released = rgb.ReleasePalette();
  EXPECT_EQ(rgb.GetPalette(), 0u);
  EXPECT_TRUE(DeleteObject(released));
}

struct RoundTrip {
  TPixelFormat format;
  int32_t width;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BmpRoundTrip, SavedAndLoadedBitmapsAreIdentical) {
  const RoundTrip c = GetParam();
  auto b = Pattern(c.format, c.width, 5);
  const std::vector<uint8_t> file = Saved(*b);
  ASSERT_FALSE(file.empty());
  TBitmap back;
  Load(back, file);
  EXPECT_EQ(back.GetPixelFormat(), c.format);
  EXPECT_EQ(back.GetWidth(), c.width);
  EXPECT_EQ(back.GetHeight(), 5);
  EXPECT_EQ(Rows(back), Rows(*b));
  if (BitsOf(c.format) <= 8) {
    const auto a = Entries(b->GetPalette()), z = Entries(back.GetPalette());
    ASSERT_EQ(a.size(), z.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &z[i], 3), 0) << i;
  }
  // Saving again gives the same bytes.
  EXPECT_EQ(Saved(back), file);
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTrip,
                         ::testing::Values(RoundTrip{pf1bit, 13}, RoundTrip{pf4bit, 7}, RoundTrip{pf8bit, 5},
                                           RoundTrip{pf15bit, 3}, RoundTrip{pf16bit, 3}, RoundTrip{pf24bit, 5},
                                           RoundTrip{pf32bit, 4}));

TEST(BmpStream, TheInMemoryBmpOfAnEightBitWriter) {
  // 5 x 3, bottom-up, 256-entry table of which 2 are used, rows of 8 bytes.
  std::vector<uint8_t> table(1024, 0);
  table[4 * 1 + 2] = 0xFF;  // entry 1: red
  std::vector<uint8_t> pixels(24, 0);
  pixels[0] = 1;        // stored row 0 = bottom row
  pixels[2 * 8 + 4] = 1;  // stored row 2 = top row, last pixel
  const auto file = Bmp(5, 3, 8, BI_RGB, table, pixels, 256);
  ASSERT_EQ(file.size(), 1102u);
  TBitmap b;
  Load(b, file);
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_EQ(b.GetHandleType(), bmDIB);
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
    SCOPED_TRACE(BitsOf(format));
    auto source = Pattern(format, 7, 4);
    std::vector<uint8_t> file = Saved(*source);
    const size_t size = file.size();
    const uint8_t* block = file.data();
    TBitmapStream stream(std::move(file));
    TBitmap b;
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.LoadFromStream(stream);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.GetPixelFormat(), format);
    EXPECT_EQ(b.GetHandleType(), bmDIB);
    EXPECT_EQ(Rows(b), Rows(*source));
    if (BitsOf(format) <= 8) {
      const auto a = Entries(source->GetPalette()), z = Entries(b.GetPalette());
      ASSERT_EQ(a.size(), z.size());
      for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &z[i], 3), 0) << i;
    }
    if (format == pf16bit) {
      EXPECT_EQ(stream.GetSize(), int64_t(size));
    } else {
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
      {},
      {'B', 'M', 0},
      std::vector<uint8_t>(file.begin(), file.end() - 20),  // pixels cut short
  };
  auto bad_signature = file;
  bad_signature[0] = 'X';
  broken.push_back(bad_signature);
  auto bad_bits = file;
  bad_bits[28] = 7;
  broken.push_back(bad_bits);
  auto huge = file;  // 0x40000000 x 4: more pixels than any stream holds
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
      b.Assign(good.get());
      EXPECT_THROW(load(b, broken[i]), EInvalidGraphic);
      EXPECT_EQ(Rows(b), Rows(*good));
    }
  }
}

TEST(BmpStream, FilesOpenInAnotherProgram) {
  if (!gif_test::HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  const char* python = gif_test::PillowPython;
  gif_test::TTempFolder folder;
  struct Case {
    TPixelFormat format;
    const char* mode;
  } cases[] = {{pf1bit, "1"}, {pf4bit, "P"}, {pf8bit, "P"}, {pf24bit, "RGB"}, {pf32bit, "RGB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(BitsOf(c.format));
    auto b = Pattern(c.format, 7, 3);
    const std::string path = folder.File("x" + std::to_string(BitsOf(c.format)) + ".bmp");
    b->SaveToFile(path);
    const auto r = gif_test::RunProgram(
        python, {"-c",
                 "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]); im.load()\n"
                 "print(im.size[0], im.size[1], im.mode, '%d,%d,%d' % im.convert('RGB').getpixel((0, 0)))",
                 path});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const TColor c0 = b->GetCanvas()->GetPixels(0, 0);
    const std::string expected = std::string("7 3 ") + c.mode + " " + std::to_string(GetRValue(c0)) + "," +
                                 std::to_string(GetGValue(c0)) + "," + std::to_string(GetBValue(c0)) + "\n";
    EXPECT_EQ(r.Out, expected);
  }
}

TEST(Bitmap, TransparentColorIsTheBottomLeftPixelUnlessSet) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  b.GetCanvas()->SetPixels(0, 1, clLime);
  EXPECT_EQ(b.GetTransparentMode(), tmAuto);
  EXPECT_EQ(b.GetTransparentColor(), clLime);
  b.SetTransparentColor(clBtnFace);
  EXPECT_EQ(b.GetTransparentMode(), tmFixed);
  EXPECT_EQ(b.GetTransparentColor(), ColorToRGB(clBtnFace));
  b.SetTransparentMode(tmAuto);
  EXPECT_EQ(b.GetTransparentColor(), clLime);
}

TEST(Bitmap, MaskAndTransparentDrawing) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(2, 2);
  b.GetCanvas()->SetPixels(0, 0, clRed);
  b.GetCanvas()->SetPixels(1, 0, clBlue);
  b.GetCanvas()->SetPixels(0, 1, clBlue);  // bottom-left: the transparent color
  b.GetCanvas()->SetPixels(1, 1, clRed);
  const HBITMAP mask = b.GetMaskHandle();
  ASSERT_NE(mask, 0u);
  BITMAP bm;
  GetObject(mask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);

  TBitmap dst;
  dst.SetPixelFormat(pf32bit);
  dst.SetSize(4, 4);
  dst.GetCanvas()->GetBrush()->SetColor(clLime);
  dst.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  b.SetTransparent(true);
  dst.GetCanvas()->Draw(0, 0, &b);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 0), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 0), clLime);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 1), clLime);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 0), clLime);

  dst.GetCanvas()->StretchDraw(Rect(0, 0, 4, 4), &b);  // doubled
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 1), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(3, 1), clLime);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(3, 3), clRed);

  b.SetTransparent(false);
  dst.GetCanvas()->Draw(2, 2, &b);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 3), clBlue);
}

TEST(Bitmap, AssignIsAFullCopy) {
  auto a = Pattern(pf8bit, 3, 2);
  a->SetTransparentColor(clRed);
  a->SetTransparent(true);
  TBitmap b;
  b.Assign(a.get());
  EXPECT_NE(b.GetHandle(), a->GetHandle());
  EXPECT_EQ(Rows(b), Rows(*a));
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(b.GetTransparentColor(), clRed);
  static_cast<uint8_t*>(b.ScanLine(0))[0] ^= 0xFF;
  EXPECT_NE(Rows(b), Rows(*a));

  TBitmap device;
  device.SetSize(2, 1);
  device.GetCanvas()->SetPixels(1, 0, clAqua);
  TBitmap copy;
  copy.Assign(&device);
  EXPECT_EQ(copy.GetHandleType(), bmDDB);
  EXPECT_EQ(copy.GetCanvas()->GetPixels(1, 0), clAqua);

  copy.Assign(nullptr);
  EXPECT_TRUE(copy.GetEmpty());
  TStringList not_a_graphic;
  EXPECT_THROW(copy.Assign(&not_a_graphic), EConvertError);
}

TEST(Bitmap, ChangesAreReported) {
  TBitmap b;
  int changes = 0;
  b.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &b);
    ++changes;
  };
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  const int after_size = changes;
  EXPECT_GT(after_size, 0);
  b.GetCanvas()->FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(changes, after_size + 1);
  EXPECT_TRUE(b.GetModified());
}

TEST(Bitmap, HandlesTakenBorrowedAndReleased) {
  const HBITMAP foreign = CreateCompatibleBitmap(0, 3, 2);
  {
    TBitmap b;
    b.SetBitmapHandle(foreign);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHandle(), foreign);
    b.GetCanvas()->SetPixels(0, 0, clRed);  // draws into the borrowed bitmap
    TBitmap copy;
    copy.Assign(&b);
    EXPECT_EQ(copy.GetCanvas()->GetPixels(0, 0), clRed);
    b.SetPixelFormat(pf8bit);  // moves to a handle of its own
    EXPECT_NE(b.GetHandle(), foreign);
  }
  BITMAP bm;
  EXPECT_NE(GetObject(foreign, sizeof bm, &bm), 0);  // still alive

  {
    TBitmap b;
    b.SetHandle(foreign);
    EXPECT_EQ(b.ReleaseHandle(), foreign);
    EXPECT_TRUE(b.GetEmpty());
  }
  EXPECT_NE(GetObject(foreign, sizeof bm, &bm), 0);
  {
    TBitmap b;
    b.SetHandle(foreign);
  }
  EXPECT_EQ(GetObject(foreign, sizeof bm, &bm), 0);  // owned and deleted
  TBitmap b;
  EXPECT_THROW(b.SetHandle(0x7FFFFFF0), EInvalidGraphic);
}

TEST(Bitmap, MonochromeDeviceBitmapsReadAsOneBit) {
  const uint8_t bits[] = {0x40, 0};
  TBitmap b;
  b.SetHandle(CreateBitmap(2, 1, 1, 1, bits));
  EXPECT_TRUE(b.GetMonochrome());
  EXPECT_EQ(b.GetPixelFormat(), pf1bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clWhite);
  b.SetPixelFormat(pf8bit);  // black and white stay 0 and 1
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 1);
}

}  // namespace
}  // namespace host
