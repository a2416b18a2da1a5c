/*
 * Runs ReduceColors on generated bitmaps and checks the format, palette and indices of what comes
 * back. A reduction selects a palette, the palette a color lookup, and a dithering engine passes
 * pixels through that lookup to get 8-bit indices; reduce_by_protocol takes the same path by hand
 * to give reference indices. Some tests replace the global TGenericColorMapper with a lookup class
 * defined here. They must put the old one back before they end, or later tests in the same process
 * would use the wrong lookup.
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

// Gives the same pixels for the same Seed on any platform, because the output of mt19937 is fixed
// by the C++ standard. That lets a test build two equal bitmaps or repeat a failure.
std::vector<TRgb> random_pixels(int32_t Count, uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::vector<TRgb> Pixels;
  for (int32_t i = 0; i < Count; ++i) {
    // Smooth gradients with noise, like a photograph, so that errors spread.
    const uint8_t Base = uint8_t(i * 7);
    // Values in braces are evaluated from left to right, so the three draws keep their order. Red
    // climbs by 7 a pixel and green falls, both with a little noise and wrapping at 256; blue is
    // pure noise.
    Pixels.push_back({uint8_t(Base + Random() % 40), uint8_t(255 - Base + Random() % 20), uint8_t(Random())});
  }
  return Pixels;
}

// Collects the indices from the top row down. Copying just GetWidth() bytes of a row leaves out
// its padding, and is right only for bitmaps with one byte per pixel.
std::vector<uint8_t> indices_of(TBitmap& Bitmap) {
  std::vector<uint8_t> Indices;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    const uint8_t* Row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    Indices.insert(Indices.end(), Row, Row + Bitmap.GetWidth());
  }
  return Indices;
}

TEST(ReduceColors, NoneGivesATrueColorCopy) {
  const std::vector<TRgb> Pixels = {{1, 2, 3}, {200, 100, 50}, {0, 0, 0}, {255, 255, 255}};
  auto Source = MakeBitmap(2, 2, Pixels, pf32bit);
  const auto Result = ReduceColors(*Source, rmNone, dmFloydSteinberg, 8, NullHandle);
  EXPECT_EQ(Result->GetPixelFormat(), pf24bit);
  // With rmNone the source keeps its format, unlike the reductions in LeavesTheSourceTrueColor.
  EXPECT_EQ(Source->GetPixelFormat(), pf32bit);
  const uint8_t* Row = static_cast<uint8_t*>(Result->ScanLine(1));
  // Pixels are stored blue, green, red, so the red of the first pixel is Row[2] and that of the
  // second is Row[5].
  EXPECT_EQ((TRgb{Row[2], Row[1], Row[0]}), Pixels[2]);
  EXPECT_EQ((TRgb{Row[5], Row[4], Row[3]}), Pixels[3]);
}

TEST(ReduceColors, MonochromeNearest) {
  auto Source = MakeBitmap(2, 1, {{200, 200, 200}, {20, 20, 20}});
  const auto Result = ReduceColors(*Source, rmMonochrome, dmNearest, 8, NullHandle);
  EXPECT_EQ(Result->GetPixelFormat(), pf8bit);
  EXPECT_EQ(indices_of(*Result), (std::vector<uint8_t>{1, 0}));
  const std::vector<TRgb> Table = RgbEntries(Result->GetPalette());
  // The result has a full table of 256 entries even for two colors, with black in the unused ones.
  ASSERT_EQ(Table.size(), 256u);
  EXPECT_EQ(Table[0], (TRgb{0, 0, 0}));
  EXPECT_EQ(Table[1], (TRgb{255, 255, 255}));
  for (size_t i = 2; i < 256; ++i) EXPECT_EQ(Table[i], (TRgb{0, 0, 0}));
}

TEST(ReduceColors, NetscapeStaysInTheCube) {
  const auto Pixels = random_pixels(17 * 9, 2);
  // The temporary owner lives until the end of this statement, long enough for the entries to be
  // copied out.
  const std::vector<TRgb> WebColors = RgbEntries(TOwnedPalette(WebPalette()).Get());
  for (int Mode = dmNearest; Mode <= dmBurkes; ++Mode) {
    SCOPED_TRACE(Mode);
    auto Source = MakeBitmap(17, 9, Pixels);
    const auto Result = ReduceColors(*Source, rmNetscape, TDitherMode(Mode), 8, NullHandle);
    // The cube has 6 * 6 * 6 = 216 colors. A higher index would pick one of the black filler
    // entries.
    for (uint8_t Index : indices_of(*Result)) ASSERT_LT(Index, 216);
    const std::vector<TRgb> Table = RgbEntries(Result->GetPalette());
    ASSERT_EQ(Table.size(), 256u);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(Table[i], i < 216 ? WebColors[i] : (TRgb{0, 0, 0})) << i;
  }
}

TEST(ReduceColors, QuantizeMakesAtMostTwoToTheBitsColors) {
  const std::vector<TRgb> Four = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}};
  auto Source = MakeBitmap(2, 2, Four);
  // One bit allows two colors, so the four source colors have to share them.
  const auto Result = ReduceColors(*Source, rmQuantize, dmFloydSteinberg, 1, NullHandle);
  for (uint8_t Index : indices_of(*Result)) EXPECT_LT(Index, 2);
  const std::vector<TRgb> Table = RgbEntries(Result->GetPalette());
  for (size_t i = 2; i < Table.size(); ++i) EXPECT_EQ(Table[i], (TRgb{0, 0, 0}));

  // Eight bits: every distinct color keeps its own exact entry.
  auto Again = MakeBitmap(2, 2, Four);
  const auto Exact = ReduceColors(*Again, rmQuantize, dmFloydSteinberg, 8, NullHandle);
  const std::vector<TRgb> ExactTable = RgbEntries(Exact->GetPalette());
  const std::vector<uint8_t> Indices = indices_of(*Exact);
  // Compares through the table, because the order in which the quantizer places its colors does
  // not matter here.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ExactTable[Indices[i]], Four[i]);
}

TEST(ReduceColors, QuantizeWindowsKeepsTheDefaultColorsFirst) {
  auto Source = MakeBitmap(16, 16, random_pixels(256, 4));
  const auto Result = ReduceColors(*Source, rmQuantizeWindows, dmStucki, 8, NullHandle);
  const std::vector<TRgb> Table = RgbEntries(Result->GetPalette());
  // A stock object belongs to the system, so this handle is not put into an owner that would
  // delete it.
  const std::vector<TRgb> Defaults = RgbEntries(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  ASSERT_EQ(Defaults.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(Table[i], Defaults[i]);
}

TEST(ReduceColors, MissingCustomPaletteFails) {
  auto Source = MakeBitmap(2, 1, {{1, 1, 1}, {2, 2, 2}});
  try {
    // rmPalette takes its colors from the last argument, and a null handle offers none.
    ReduceColors(*Source, rmPalette, dmNearest, 8, NullHandle);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, sNoPalette.Text());
  }
}

TEST(ReduceColors, CustomPaletteStaysTheCallers) {
  LOGPALETTE Log;
  Log.palNumEntries = 2;
  Log.palPalEntry[0] = {255, 0, 0, 0};
  Log.palPalEntry[1] = {0, 0, 255, 0};
  const TOwnedPalette Custom(CreatePalette(&Log));
  auto Source = MakeBitmap(2, 1, {{250, 10, 10}, {10, 10, 250}});
  const auto Result = ReduceColors(*Source, rmPalette, dmNearest, 8, Custom.Get());
  EXPECT_EQ(indices_of(*Result), (std::vector<uint8_t>{0, 1}));
  // Reading the entries again would fail if ReduceColors had deleted the caller's palette.
  EXPECT_EQ(RgbEntries(Custom.Get()).size(), 2u);  // still alive
}

TEST(ReduceColors, LeavesTheSourceTrueColor) {
  // Leaves out rmNone, which does not convert the source, and rmPalette, which needs a palette.
  const TColorReduction Reductions[] = {rmWindows20, rmWindows256, rmWindowsGray, rmMonochrome,
                                        rmGrayScale, rmNetscape,   rmQuantize,    rmQuantizeWindows};
  for (TColorReduction Reduction : Reductions) {
    for (TPixelFormat Format : {pf8bit, pf32bit}) {
      auto Source = MakeBitmap(5, 3, random_pixels(15, 9), Format);
      const auto Result = ReduceColors(*Source, Reduction, dmSierra, 8, NullHandle);
      // The source itself is converted to 24 bits while it is read. A caller who needs the old
      // format or indices afterwards must keep a copy.
      EXPECT_EQ(Source->GetPixelFormat(), pf24bit) << int(Reduction);
      EXPECT_EQ(Result->GetPixelFormat(), pf8bit) << int(Reduction);
      EXPECT_EQ(Result->GetWidth(), 5);
      EXPECT_EQ(Result->GetHeight(), 3);
    }
  }
}

// A lookup class with an empty palette, to plug into TGenericColorMapper.
class TNoColorsLookup : public TColorLookup {
 public:
  // Takes no colors from the handle and sets no count, which is what makes this lookup count as
  // empty.
  explicit TNoColorsLookup(HPALETTE) {}
  uint8_t Lookup(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) override { return 0; }
};
// Pairs a name with a function that constructs the lookup, so that a class can be chosen at run
// time through a pointer.
const TColorLookupClass TNoColorsLookupClass{"TNoColorsLookup", &TColorLookupClass::Construct<TNoColorsLookup>};

TEST(ReduceColors, EndsQuietlyWithoutColorsOrEngine) {
  auto Source = MakeBitmap(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // The mode is one past the last, so there is no engine for it. The result is an empty bitmap,
  // not an exception.
  EXPECT_TRUE(ReduceColors(*Source, rmNetscape, TDitherMode(dmBurkes + 1), 8, NullHandle)->GetEmpty());

  const TColorLookupClass* Saved = TGenericColorMapper;
  TGenericColorMapper = &TNoColorsLookupClass;
  // Uses EXPECT because a failed ASSERT would return at once and skip the line that restores the
  // mapper.
  EXPECT_TRUE(ReduceColors(*Source, rmQuantize, dmFloydSteinberg, 8, NullHandle)->GetEmpty());
  TGenericColorMapper = Saved;

  // An empty image quantizes to no palette at all.
  TBitmap Empty;
  EXPECT_TRUE(ReduceColors(Empty, rmQuantize, dmNearest, 8, NullHandle)->GetEmpty());
  // A fixed palette goes on to the writer, which refuses the size.
  try {
    ReduceColors(Empty, rmNetscape, dmNearest, 8, NullHandle);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, sBadDimension.Text());
  }
}

// A generic lookup that ReduceColors cannot know: the 6x6x6 cube through the
// virtual call.
class TForeignLookup : public TColorLookup {
 public:
  // The count has to be set here; without it the lookup would be treated like TNoColorsLookup and
  // the result would be empty.
  explicit TForeignLookup(HPALETTE) { SetColors(216); }
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override {
    return Cube.Lookup(Red, Green, Blue, R, G, B);
  }
  TNetscapeColorLookup Cube{NullHandle};
};
const TColorLookupClass TForeignLookupClass{"TForeignLookup", &TColorLookupClass::Construct<TForeignLookup>};

// The indices the caller protocol gives with every call virtual.
std::vector<uint8_t> reduce_by_protocol(TBitmap& Source, TColorReduction Reduction, TDitherMode Mode) {
  TDIBReader Reader(Source, pf24bit);
  // The quantized palette depends on the pixels, so it is made from the reader; the others are
  // fixed. The 256 colors match the 8 bits given to ReduceColors.
  const TOwnedPalette Palette(Reduction == rmQuantize ? DoCreateOptimizedPaletteFromSingleBitmap(Reader, 256, 6, false)
                                                      : CreateDitherPalette(Reduction, NullHandle));
  const auto Lookup = CreateColorMapper(Palette.Get(), Reduction);
  const auto Engine = CreateDitherer(Mode, Source.GetWidth(), Lookup.get());
  std::vector<uint8_t> Indices(size_t(Source.GetWidth() * Source.GetHeight()));
  // A new engine has no direction yet. Reset sets it and the column for the first row.
  Engine->Reset();
  for (int32_t y = 0; y < Source.GetHeight(); ++y) {
    const uint8_t* Row = Reader.GetScanline(y);
    // Rows run alternately rightwards and leftwards, so the column may leave the row at either end
    // and both bounds are tested.
    while (Engine->GetColumn() >= 0 && Engine->GetColumn() < Engine->GetWidth()) {
      // Read before the call to Dither, which moves the engine on to the next column.
      const int32_t x = Engine->GetColumn();
      uint8_t R, G, B;
      Indices[size_t(y * Source.GetWidth() + x)] = Engine->Dither(Row[3 * x + 2], Row[3 * x + 1], Row[3 * x], R, G, B);
    }
    Engine->NextLine();
  }
  return Indices;
}

TEST(ReduceColors, RowLoopMatchesTheCallerProtocol) {
  // With an odd width, rows carry padding: 23 pixels take 69 bytes, stored as 72, so a wrong
  // stride would show.
  const int32_t Width = 23, Height = 11;
  const auto Pixels = random_pixels(Width * Height, 6);
  const TColorLookupClass* Saved = TGenericColorMapper;
  for (TColorReduction Reduction : {rmQuantize, rmWindows256, rmNetscape, rmGrayScale, rmMonochrome, rmWindowsGray}) {
    for (bool Foreign : {false, true}) {
      // The foreign lookup is tried with rmWindowsGray alone. Its cube indices need not suit a
      // gray palette, because both sides use the same lookup and only indices are compared.
      if (Foreign && Reduction != rmWindowsGray) continue;
      TGenericColorMapper = Foreign ? &TForeignLookupClass : Saved;
      for (int Mode = dmNearest; Mode <= dmBurkes; ++Mode) {
        SCOPED_TRACE(testing::Message() << "reduction " << int(Reduction) << " mode " << Mode << " foreign "
                                        << Foreign);
        auto Source = MakeBitmap(Width, Height, Pixels);
        const auto Result = ReduceColors(*Source, Reduction, TDitherMode(Mode), 8, NullHandle);
        // The reference run gets its own bitmap, since both runs convert their source in place.
        auto Again = MakeBitmap(Width, Height, Pixels);
        EXPECT_EQ(indices_of(*Result), reduce_by_protocol(*Again, Reduction, TDitherMode(Mode)));
      }
    }
  }
  TGenericColorMapper = Saved;
}

// Above BitmapAllocationThreshold pixels the result is still the 8-bit image.
TEST(ReduceColors, LargeImages) {
  const int32_t Width = 709, Height = 709;
  ASSERT_GT(Width * Height, BitmapAllocationThreshold);
  auto Source = std::make_unique<TBitmap>();
  Source->SetPixelFormat(pf24bit);
  Source->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* Row = static_cast<uint8_t*>(Source->ScanLine(y));
    // Byte i of row y is y + i, modulo 256, so pixel 1 has blue y + 3, green y + 4 and red y + 5.
    for (int32_t i = 0; i < 3 * Width; ++i) Row[i] = uint8_t(y + i);
  }
  const auto Result = ReduceColors(*Source, rmGrayScale, dmNearest, 8, NullHandle);
  EXPECT_EQ(Result->GetPixelFormat(), pf8bit);
  EXPECT_EQ(Result->GetWidth(), Width);
  EXPECT_EQ(Result->GetHeight(), Height);
  const uint8_t* Row = static_cast<uint8_t*>(Result->ScanLine(Height - 1));
  const int32_t y = Height - 1;
  // For y = 708 the wrapped red, green and blue are 201, 200 and 199: (15477 + 30000 + 5771) / 256
  // = 200. The weights add up to 256, so the gray stays within a byte.
  EXPECT_EQ(Row[1], (77 * uint8_t(y + 5) + 150 * uint8_t(y + 4) + 29 * uint8_t(y + 3)) / 256);
}

}  // namespace
}  // namespace gif
