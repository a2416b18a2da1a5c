/*
 * Runs ReduceColors on small generated bitmaps and looks at the indices, the color table and the
 * pixel format of what comes back. Colors go in through MakeBitmap, and indices_of and RgbEntries
 * read the result. One test repeats the work step by step with a reader, a palette, a lookup and a
 * ditherer, and expects the same indices. A reduction can convert its source in place, so
 * comparisons start from freshly made bitmaps. Two tests replace the global TGenericColorMapper
 * and must restore it before they end.
 */
#include "gif/color/color_reduction.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gif/color/dib.h"
#include "gif/color/quantizer.h"
#include "gif/format/exception.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"
#include "support/rgb_bitmap.h"

namespace gif {

using namespace host;
namespace {

using gif_test::MakeBitmap;
using gif_test::RgbEntries;
using gif_test::TRgb;

// The same count and seed give the same pixels. All channels wrap at 256: base is 252 for i = 36
// and 3 for i = 37, which puts a sharp edge into the gradient now and then.
std::vector<TRgb> random_pixels(int32_t Count, uint32_t Seed) {
  std::mt19937 random(Seed);
  std::vector<TRgb> pixels;
  for (int32_t i = 0; i < Count; ++i) {
    // Smooth gradients with noise, like a photograph, so that errors spread.
    const uint8_t base = uint8_t(i * 7);
    pixels.push_back({uint8_t(base + random() % 40), uint8_t(255 - base + random() % 20), uint8_t(random())});
  }
  return pixels;
}

// One byte is read per pixel, so this fits 8-bit bitmaps only. Each row is copied up to the width,
// which leaves out the padding at its end.
std::vector<uint8_t> indices_of(TBitmap& Bitmap) {
  std::vector<uint8_t> indices;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const uint8_t* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    indices.insert(indices.end(), row, row + Bitmap.GetWidth());
  }
  return indices;
}

TEST(ReduceColors, NoneGivesATrueColorCopy) {
  const std::vector<TRgb> pixels = {{1, 2, 3}, {200, 100, 50}, {0, 0, 0}, {255, 255, 255}};
  auto source = MakeBitmap(2, 2, pixels, pf32bit);
  const auto result = ReduceColors(*source, rmNone, dmFloydSteinberg, 8, NullHandle);
  EXPECT_EQ(result->GetPixelFormat(), pf24bit);
  // Without a reduction the source keeps its own format. The reductions in
  // LeavesTheSourceTrueColor turn it into pf24bit instead.
  EXPECT_EQ(source->GetPixelFormat(), pf32bit);
  // Row 1 holds the third and fourth pixels. A 24-bit row stores blue, green, red, so the bytes
  // are read backwards to form a TRgb.
  const uint8_t* row = static_cast<uint8_t*>(result->ScanLine(1));
  EXPECT_EQ((TRgb{row[2], row[1], row[0]}), pixels[2]);
  EXPECT_EQ((TRgb{row[5], row[4], row[3]}), pixels[3]);
}

TEST(ReduceColors, MonochromeNearest) {
  auto source = MakeBitmap(2, 1, {{200, 200, 200}, {20, 20, 20}});
  const auto result = ReduceColors(*source, rmMonochrome, dmNearest, 8, NullHandle);
  EXPECT_EQ(result->GetPixelFormat(), pf8bit);
  // The gray 200 weighs 200 * 256 = 51200, above the limit of 32512, and becomes 1; the gray 20
  // weighs 5120 and becomes 0.
  EXPECT_EQ(indices_of(*result), (std::vector<uint8_t>{1, 0}));
  const std::vector<TRgb> table = RgbEntries(result->GetPalette());
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table[0], (TRgb{0, 0, 0}));
  EXPECT_EQ(table[1], (TRgb{255, 255, 255}));
  // The table has 256 entries whatever the number of colors in use, and the rest is filled with
  // black.
  for (size_t i = 2; i < 256; ++i) EXPECT_EQ(table[i], (TRgb{0, 0, 0}));
}

TEST(ReduceColors, NetscapeStaysInTheCube) {
  const auto pixels = random_pixels(17 * 9, 2);
  const std::vector<TRgb> web_colors = RgbEntries(TOwnedPalette(WebPalette()).Get());
  // The loop counts through the dither modes as numbers, so it relies on their values being
  // consecutive from dmNearest to dmBurkes.
  for (int mode = dmNearest; mode <= dmBurkes; ++mode) {
    SCOPED_TRACE(mode);
    auto source = MakeBitmap(17, 9, pixels);
    const auto result = ReduceColors(*source, rmNetscape, TDitherMode(mode), 8, NullHandle);
    // Errors carried over from neighboring pixels must not lead to an index past the cube, because
    // entries from 216 on are only black filler.
    for (uint8_t index : indices_of(*result)) ASSERT_LT(index, 216);
    const std::vector<TRgb> table = RgbEntries(result->GetPalette());
    ASSERT_EQ(table.size(), 256u);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(table[i], i < 216 ? web_colors[i] : (TRgb{0, 0, 0})) << i;
  }
}

TEST(ReduceColors, QuantizeMakesAtMostTwoToTheBitsColors) {
  const std::vector<TRgb> four = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}};
  auto source = MakeBitmap(2, 2, four);
  // One bit leaves room for two colors, so the four in the picture have to share, and the table is
  // black from entry 2 on.
  const auto result = ReduceColors(*source, rmQuantize, dmFloydSteinberg, 1, NullHandle);
  for (uint8_t index : indices_of(*result)) EXPECT_LT(index, 2);
  const std::vector<TRgb> table = RgbEntries(result->GetPalette());
  for (size_t i = 2; i < table.size(); ++i) EXPECT_EQ(table[i], (TRgb{0, 0, 0}));

  // Eight bits: every distinct color keeps its own exact entry.
  auto again = MakeBitmap(2, 2, four);
  const auto exact = ReduceColors(*again, rmQuantize, dmFloydSteinberg, 8, NullHandle);
  const std::vector<TRgb> exact_table = RgbEntries(exact->GetPalette());
  const std::vector<uint8_t> indices = indices_of(*exact);
  // With an exact entry for each pixel there is no error to pass on, so dithering changes nothing
  // here.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(exact_table[indices[i]], four[i]);
}

TEST(ReduceColors, QuantizeWindowsKeepsTheDefaultColorsFirst) {
  auto source = MakeBitmap(16, 16, random_pixels(256, 4));
  const auto result = ReduceColors(*source, rmQuantizeWindows, dmStucki, 8, NullHandle);
  const std::vector<TRgb> table = RgbEntries(result->GetPalette());
  const std::vector<TRgb> defaults = RgbEntries(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  ASSERT_EQ(defaults.size(), 20u);
  // The 20 stock colors hold entries 0 to 19 in the host's order, so colors taken from the picture
  // can begin only at entry 20.
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(table[i], defaults[i]);
}

TEST(ReduceColors, MissingCustomPaletteFails) {
  auto source = MakeBitmap(2, 1, {{1, 1, 1}, {2, 2, 2}});
  try {
    ReduceColors(*source, rmPalette, dmNearest, 8, NullHandle);
    // FAIL returns from the test, so a call that does not throw cannot pass unnoticed.
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, sNoPalette.Text());
  }
}

TEST(ReduceColors, CustomPaletteStaysTheCallers) {
  LOGPALETTE log;
  log.palNumEntries = 2;
  log.palPalEntry[0] = {255, 0, 0, 0};
  log.palPalEntry[1] = {0, 0, 255, 0};
  // This object owns the palette until the end of the test. ReduceColors gets the bare handle and
  // must not delete it, which the last check proves by reading both entries again.
  const TOwnedPalette custom(CreatePalette(&log));
  auto source = MakeBitmap(2, 1, {{250, 10, 10}, {10, 10, 250}});
  const auto result = ReduceColors(*source, rmPalette, dmNearest, 8, custom.Get());
  EXPECT_EQ(indices_of(*result), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(RgbEntries(custom.Get()).size(), 2u);  // still alive
}

TEST(ReduceColors, LeavesTheSourceTrueColor) {
  // Two reductions are left out on purpose: rmNone does not convert its source, and rmPalette
  // needs a palette from the caller.
  const TColorReduction reductions[] = {rmWindows20, rmWindows256, rmWindowsGray, rmMonochrome,
                                        rmGrayScale, rmNetscape,   rmQuantize,    rmQuantizeWindows};
  for (TColorReduction reduction : reductions) {
    for (TPixelFormat format : {pf8bit, pf32bit}) {
      auto source = MakeBitmap(5, 3, random_pixels(15, 9), format);
      const auto result = ReduceColors(*source, reduction, dmSierra, 8, NullHandle);
      // Both an 8-bit and a 32-bit source end up as 24-bit, a change the caller sees in its own
      // bitmap. The result is a separate 8-bit image of the same size.
      EXPECT_EQ(source->GetPixelFormat(), pf24bit) << int(reduction);
      EXPECT_EQ(result->GetPixelFormat(), pf8bit) << int(reduction);
      EXPECT_EQ(result->GetWidth(), 5);
      EXPECT_EQ(result->GetHeight(), 3);
    }
  }
}

// A lookup class with an empty palette, to plug into TGenericColorMapper.
class TNoColorsLookup : public TColorLookup {
 public:
  // Construct needs a constructor that takes a palette handle. Unlike TForeignLookup, this one
  // never calls SetColors, so no color count is announced.
  explicit TNoColorsLookup(HPALETTE) {}
  uint8_t Lookup(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) override { return 0; }
};
const TColorLookupClass kTNoColorsLookupClass{"TNoColorsLookup", &TColorLookupClass::Construct<TNoColorsLookup>};

TEST(ReduceColors, EndsQuietlyWithoutColorsOrEngine) {
  auto source = MakeBitmap(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // A mode one past the last has no ditherer, and the answer is an empty bitmap, not an exception.
  EXPECT_TRUE(ReduceColors(*source, rmNetscape, TDitherMode(dmBurkes + 1), 8, NullHandle)->GetEmpty());

  const TColorLookupClass* saved = TGenericColorMapper;
  TGenericColorMapper = &kTNoColorsLookupClass;
  // EXPECT goes on after a failure where ASSERT would return, so the line that restores the global
  // mapper is still reached.
  EXPECT_TRUE(ReduceColors(*source, rmQuantize, dmFloydSteinberg, 8, NullHandle)->GetEmpty());
  TGenericColorMapper = saved;

  // An empty image quantizes to no palette at all.
  TBitmap empty;
  EXPECT_TRUE(ReduceColors(empty, rmQuantize, dmNearest, 8, NullHandle)->GetEmpty());
  // A fixed palette goes on to the writer, which refuses the size.
  try {
    ReduceColors(empty, rmNetscape, dmNearest, 8, NullHandle);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, sBadDimension.Text());
  }
}

// A generic lookup that ReduceColors cannot know: the 6x6x6 cube through the
// virtual call.
class TForeignLookup : public TColorLookup {
 public:
  // The count of 216 has to be announced here, because the cube that does the work is a separate
  // member and its own count does not reach this object.
  explicit TForeignLookup(HPALETTE) { SetColors(216); }
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return cube.Lookup(Red, Green, Blue, R, G, B);
  }
  TNetscapeColorLookup cube{NullHandle};
};
const TColorLookupClass kTForeignLookupClass{"TForeignLookup", &TColorLookupClass::Construct<TForeignLookup>};

// The indices the caller protocol gives with every call virtual.
std::vector<uint8_t> reduce_by_protocol(TBitmap& Source, TColorReduction Reduction, TDitherMode Mode) {
  // The reader converts Source to 24-bit in place, so the caller has to pass a bitmap it does not
  // need in its old format.
  TDIBReader reader(Source, pf24bit);
  // Quantizing derives the palette from the picture's own pixels, while the other reductions get
  // one that does not depend on the picture.
  const TOwnedPalette palette(Reduction == rmQuantize ? DoCreateOptimizedPaletteFromSingleBitmap(reader, 256, 6, false)
                                                      : CreateDitherPalette(Reduction, NullHandle));
  const auto lookup = CreateColorMapper(palette.Get(), Reduction);
  // The ditherer is handed a bare pointer to the lookup. Being declared later, it is destroyed
  // first, so the pointer stays valid for its whole life.
  const auto engine = CreateDitherer(Mode, Source.GetWidth(), lookup.get());
  std::vector<uint8_t> indices(size_t(Source.GetWidth() * Source.GetHeight()));
  engine->Reset();
  for (int32_t y = 0; y < Source.GetHeight(); ++y) {
    const uint8_t* row = reader.GetScanline(y);
    // The loop does not step x itself: Dither moves the column, and the row ends when the column
    // leaves the range on either side. That allows for ditherers that run from right to left.
    while (engine->GetColumn() >= 0 && engine->GetColumn() < engine->GetWidth()) {
      // The column must be read before Dither is called, since that call moves it on.
      const int32_t x = engine->GetColumn();
      uint8_t r, g, b;
      indices[size_t(y * Source.GetWidth() + x)] = engine->Dither(row[3 * x + 2], row[3 * x + 1], row[3 * x], r, g, b);
    }
    engine->NextLine();
  }
  return indices;
}

TEST(ReduceColors, RowLoopMatchesTheCallerProtocol) {
  // An odd width makes rows end in padding, 69 bytes padded to 72 at 24 bits and 23 to 24 at 8
  // bits, so a mix-up of width and stride would show.
  const int32_t width = 23, height = 11;
  const auto pixels = random_pixels(width * height, 6);
  const TColorLookupClass* saved = TGenericColorMapper;
  for (TColorReduction reduction : {rmQuantize, rmWindows256, rmNetscape, rmGrayScale, rmMonochrome, rmWindowsGray}) {
    for (bool foreign : {false, true}) {
      // The foreign lookup is tried with rmWindowsGray alone; the other reductions run just once,
      // with the usual mapper.
      if (foreign && reduction != rmWindowsGray) continue;
      TGenericColorMapper = foreign ? &kTForeignLookupClass : saved;
      for (int mode = dmNearest; mode <= dmBurkes; ++mode) {
        SCOPED_TRACE(testing::Message() << "reduction " << int(reduction) << " mode " << mode << " foreign "
                                        << foreign);
        auto source = MakeBitmap(width, height, pixels);
        const auto result = ReduceColors(*source, reduction, TDitherMode(mode), 8, NullHandle);
        auto again = MakeBitmap(width, height, pixels);
        EXPECT_EQ(indices_of(*result), reduce_by_protocol(*again, reduction, TDitherMode(mode)));
      }
    }
  }
  TGenericColorMapper = saved;
}

// Above BitmapAllocationThreshold pixels the result is still the 8-bit image.
TEST(ReduceColors, LargeImages) {
  const int32_t width = 709, height = 709;
  // 709 * 709 is 502681 pixels. Should the threshold ever be raised above that, the test fails
  // here and does not quietly check a small image.
  ASSERT_GT(width * height, BitmapAllocationThreshold);
  auto source = std::make_unique<TBitmap>();
  source->SetPixelFormat(pf24bit);
  source->SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(source->ScanLine(y));
    for (int32_t i = 0; i < 3 * width; ++i) row[i] = uint8_t(y + i);
  }
  const auto result = ReduceColors(*source, rmGrayScale, dmNearest, 8, NullHandle);
  EXPECT_EQ(result->GetPixelFormat(), pf8bit);
  EXPECT_EQ(result->GetWidth(), width);
  EXPECT_EQ(result->GetHeight(), height);
  const uint8_t* row = static_cast<uint8_t*>(result->ScanLine(height - 1));
  const int32_t y = height - 1;
  // Pixel 1 takes bytes 3, 4 and 5 of the row as blue, green and red. With y = 708 they wrap to
  // 199, 200 and 201, and (77 * 201 + 150 * 200 + 29 * 199) / 256 gives 200.
  EXPECT_EQ(row[1], (77 * uint8_t(y + 5) + 150 * uint8_t(y + 4) + 29 * uint8_t(y + 3)) / 256);
}

}  // namespace
}  // namespace gif
