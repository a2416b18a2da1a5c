/*
 * Tests the color quantizer and the functions that build palettes, color lookups and dither
 * engines. Quantizer tests feed pixels one at a time through ProcessPixel, which merges nodes to
 * stay within the color limit, then read the averaged colors through table_of. Palette tests read
 * GDI handles back through entries_of and compare them with a color table, another palette or
 * fixed values. The closing tests check by class name which lookup or engine a reduction or dither
 * mode yields. Expected tables are in tree order, so a change in child order or in the choice of
 * merged node makes them fail.
 */
#include "gif/color/quantizer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gif/format/exception.h"
#include "gif/format/messages.h"
#include "gif/format/settings.h"

namespace gif {

using namespace host;
namespace {

// Channels run red, green, blue, while RGBQUAD stores blue first, so table_of copies by field
// name. The defaulted comparison is what lets EXPECT_EQ compare whole vectors.
struct TRgb {
  uint8_t r, g, b;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Besides converting the table, this checks that the returned count equals the leaf count and that
// the reserved bytes are zero, so a test that calls it gets those checks too.
std::vector<TRgb> table_of(const TColorQuantizer& Quantizer) {
  TRGBQuadArray table{};
  const int32_t count = Quantizer.GetColorTable(table);
  EXPECT_EQ(count, Quantizer.GetLeafCount());
  std::vector<TRgb> colors;
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(table[size_t(i)].rgbReserved, 0);
    colors.push_back({table[size_t(i)].rgbRed, table[size_t(i)].rgbGreen, table[size_t(i)].rgbBlue});
  }
  return colors;
}

// Calling with a null buffer returns the number of entries in the palette, which sizes the vector
// for the second call. A handle that is no palette gives 0 and so an empty vector.
std::vector<PALETTEENTRY> entries_of(HPALETTE Palette) {
  std::vector<PALETTEENTRY> entries(GetPaletteEntries(Palette, 0, 256, nullptr));
  GetPaletteEntries(Palette, 0, uint32_t(entries.size()), entries.data());
  return entries;
}

// Six bits per channel would turn 13 into 12 if the color were rebuilt from its path in the tree.
// The leaf averages full sums instead: 130 / 10 = 13.
TEST(ColorQuantizer, KeepsExactSumsOfOneColor) {
  TColorQuantizer quantizer(256, 6);
  for (int i = 0; i < 10; ++i) quantizer.ProcessPixel(13, 201, 77);
  EXPECT_EQ(table_of(quantizer), (std::vector<TRgb>{{13, 201, 77}}));
}

// A child's index takes its high bit from red, the middle one from green and the low one from
// blue. Blue therefore comes out before red, although it was fed second.
TEST(ColorQuantizer, OrdersByTreeIndex) {
  TColorQuantizer quantizer(256, 6);
  quantizer.ProcessPixel(255, 0, 0);  // child 4 at level 0
  quantizer.ProcessPixel(0, 0, 255);  // child 1
  EXPECT_EQ(table_of(quantizer), (std::vector<TRgb>{{0, 0, 255}, {255, 0, 0}}));
}

// Black, white and red with room for two: red's, white's and black's
// single-child nodes are merged level by level from 5 up to 1, still three
// leaves, and then two of the root's children. All three hold one pixel, so
// white (the highest index) goes, into red, the nearer of the other two:
// (510, 255, 255) / 2.
TEST(ColorQuantizer, ReducesDeepestNewestFirst) {
  TColorQuantizer quantizer(2, 6);
  quantizer.ProcessPixel(0, 0, 0);
  quantizer.ProcessPixel(255, 255, 255);
  EXPECT_EQ(quantizer.GetLeafCount(), 2);
  quantizer.ProcessPixel(255, 0, 0);
  EXPECT_EQ(table_of(quantizer), (std::vector<TRgb>{{0, 0, 0}, {255, 127, 127}}));
}

// With one bit per channel the root's children are the leaves. The child
// with the fewest pixels joins the one nearest to it; on a tie in distance,
// the lower index.
TEST(ColorQuantizer, MergesTheRootsChildrenInPairs) {
  struct TFeed {
    TRgb color;
    int pixels;
  };
  // Averages are cut down to whole numbers: red joins three black pixels as 200 / 4 = 50, and
  // green joins two as 128 / 3 = 42.
  const struct {
    const char* name;
    std::vector<TFeed> feed;
    std::vector<TRgb> table;
  } cases[] = {
      // Red (1 pixel) is nearer black (child 0) than white (child 7).
      {"fewest into nearest", {{{0, 0, 0}, 3}, {{255, 255, 255}, 2}, {{200, 0, 0}, 1}}, {{50, 0, 0}, {255, 255, 255}}},
      // Green (child 2) is 128 from black (child 0) and from (128, 128, 0)
      // (child 6).
      {"distance tie", {{{0, 0, 0}, 2}, {{128, 128, 0}, 2}, {{0, 128, 0}, 1}}, {{0, 42, 0}, {128, 128, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit of two is passed by the third color's single pixel, fed last, so its siblings have
    // their full pixel counts when the merge picks the smallest.
    TColorQuantizer quantizer(2, 1);
    for (const TFeed& f : c.feed)
      for (int i = 0; i < f.pixels; ++i) quantizer.ProcessPixel(f.color.r, f.color.g, f.color.b);
    EXPECT_EQ(table_of(quantizer), c.table);
  }
}

// Limits below 8 keep that many distinct colors of a varied image, not one.
TEST(ColorQuantizer, SmallLimitsKeepThatManyColors) {
  // A fixed seed repeats the same pixels on every run, so a failure can be reproduced.
  std::mt19937 random(2);
  for (int32_t max_colors : {1, 2, 4, 7}) {
    SCOPED_TRACE(max_colors);
    TColorQuantizer quantizer(max_colors, 6);
    for (int i = 0; i < 20000; ++i) quantizer.ProcessPixel(uint8_t(random()), uint8_t(random()), uint8_t(random()));
    const std::vector<TRgb> table = table_of(quantizer);
    ASSERT_EQ(table.size(), size_t(max_colors));
    for (size_t i = 0; i < table.size(); ++i)
      for (size_t j = i + 1; j < table.size(); ++j) EXPECT_FALSE(table[i] == table[j]);
  }
}

// With two bits per channel, (0, 0, 0) and (0, 0, 64) share one level-1
// node and (255, 0, 0) and (255, 0, 64) another. The fourth color makes four
// leaves; the level-1 node made last (the reds') is the one merged.
TEST(ColorQuantizer, MergesTheNewestNodeOfTheDeepestLevel) {
  // Two bits per channel tell 0 from 64 only at the second level, so each pair parts there.
  // Merging the reds gives blue (0 + 64) / 2 = 32.
  TColorQuantizer quantizer(3, 2);
  quantizer.ProcessPixel(0, 0, 0);
  quantizer.ProcessPixel(0, 0, 64);
  quantizer.ProcessPixel(255, 0, 0);
  quantizer.ProcessPixel(255, 0, 64);
  EXPECT_EQ(table_of(quantizer), (std::vector<TRgb>{{0, 0, 0}, {0, 0, 64}, {255, 0, 32}}));
}

TEST(ColorQuantizer, NeverHoldsMoreLeavesThanAllowed) {
  std::mt19937 random(1);
  for (int32_t max_colors : {1, 7, 16, 256}) {
    TColorQuantizer quantizer(max_colors, 6);
    for (int i = 0; i < 20000; ++i) {
      quantizer.ProcessPixel(uint8_t(random()), uint8_t(random()), uint8_t(random()));
      // Checked after each pixel, because a limit passed for a moment would not show in the final
      // count.
      ASSERT_LE(quantizer.GetLeafCount(), max_colors);
    }
    EXPECT_GE(quantizer.GetLeafCount(), 1);
    // Called for the checks inside it; the colors themselves are not compared.
    table_of(quantizer);
  }
}

// 8.5 million white pixels sum to more than 2^31 per channel.
TEST(ColorQuantizer, SumsDoNotOverflow) {
  // 8,500,000 * 255 = 2,167,500,000, just above 2^31 = 2,147,483,648.
  TColorQuantizer quantizer(256, 6);
  for (int i = 0; i < 8500000; ++i) quantizer.ProcessPixel(255, 255, 255);
  EXPECT_EQ(table_of(quantizer), (std::vector<TRgb>{{255, 255, 255}}));
}

TEST(BuildPalette, PutsTheDefaultColorsFirstForWindows) {
  TRGBQuadArray table{};
  // RGBQUAD is filled in the order blue, green, red, so entry 2 is blue 2, green 253, red 1, as
  // the last checks expect.
  for (int i = 0; i < 256; ++i) table[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  const std::vector<PALETTEENTRY> defaults = entries_of(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  ASSERT_EQ(defaults.size(), 20u);

  // The 20 default colors and 250 more would make 270 entries. A palette here stops at 256, so
  // only the first 236 table colors fit.
  TOwnedPalette windows(BuildPalette(table, 250, true));
  const std::vector<PALETTEENTRY> w = entries_of(windows.Get());
  ASSERT_EQ(w.size(), 256u);
  for (size_t i = 0; i < 20; ++i)
    EXPECT_EQ(w[i].peRed | w[i].peGreen << 8 | w[i].peBlue << 16,
              defaults[i].peRed | defaults[i].peGreen << 8 | defaults[i].peBlue << 16);
  for (size_t i = 0; i < 236; ++i) {
    EXPECT_EQ(w[20 + i].peRed, table[i].rgbRed);
    EXPECT_EQ(w[20 + i].peGreen, table[i].rgbGreen);
    EXPECT_EQ(w[20 + i].peBlue, table[i].rgbBlue);
  }

  TOwnedPalette plain(BuildPalette(table, 3, false));
  const std::vector<PALETTEENTRY> p = entries_of(plain.Get());
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].peRed, 1);
  EXPECT_EQ(p[2].peGreen, 253);
  EXPECT_EQ(p[2].peBlue, 2);
}

// The index is 36 * red + 6 * green + blue with levels 0 to 5, so full red is 5 * 36 = 180 and
// full blue is 5.
TEST(WebPalette, IsTheColorCubeInLookupOrder) {
  TOwnedPalette web(WebPalette());
  const std::vector<PALETTEENTRY> e = entries_of(web.Get());
  ASSERT_EQ(e.size(), 216u);
  auto rgb = [&](size_t Index) { return TRgb{e[Index].peRed, e[Index].peGreen, e[Index].peBlue}; };
  EXPECT_EQ(rgb(0), (TRgb{0, 0, 0}));
  EXPECT_EQ(rgb(215), (TRgb{255, 255, 255}));
  EXPECT_EQ(rgb(5), (TRgb{0, 0, 255}));
  EXPECT_EQ(rgb(180), (TRgb{255, 0, 0}));
  TNetscapeColorLookup cube(NullHandle);
  for (size_t i = 0; i < 216; ++i) {
    uint8_t r, g, b;
    // The palette and the lookup must number the cube alike, since pixel indices from the one are
    // shown with the other. Only the returned index is checked, not r, g and b.
    EXPECT_EQ(cube.Lookup(e[i].peRed, e[i].peGreen, e[i].peBlue, r, g, b), i);
    EXPECT_EQ(e[i].peFlags, 0);
  }
}

TEST(CopyPalette, CopiesEntriesIntoANewHandle) {
  EXPECT_EQ(CopyPalette(NullHandle), NullHandle);
  TOwnedPalette web(WebPalette());
  TOwnedPalette copy(CopyPalette(web.Get()));
  ASSERT_NE(copy.Get(), NullHandle);
  EXPECT_NE(copy.Get(), web.Get());
  const std::vector<PALETTEENTRY> a = entries_of(web.Get()), b = entries_of(copy.Get());
  ASSERT_EQ(a.size(), b.size());
  // Compares the colors alone and leaves peFlags out.
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(a[i].peRed | a[i].peGreen << 8 | a[i].peBlue << 16, b[i].peRed | b[i].peGreen << 8 | b[i].peBlue << 16);
}

TEST(CreateDitherPalette, GivesEachReductionsPalette) {
  struct TCase {
    TColorReduction reduction;
    size_t count;
    std::vector<uint8_t> grays;  // when the palette is gray levels with PC_NOCOLLAPSE
  } cases[] = {
      {rmWindowsGray, 4, {0, 128, 192, 255}},
      {rmMonochrome, 2, {0, 255}},
      {rmGrayScale, 256, {}},
      {rmNetscape, 216, {}},
      {rmWindows256, 256, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.reduction));
    TOwnedPalette palette(CreateDitherPalette(c.reduction, NullHandle));
    const std::vector<PALETTEENTRY> e = entries_of(palette.Get());
    ASSERT_EQ(e.size(), c.count);
    // Runs no times when grays is empty, so those reductions are checked by count only, apart from
    // the gray ramp below.
    for (size_t i = 0; i < c.grays.size(); ++i) {
      EXPECT_EQ(e[i].peRed, c.grays[i]);
      EXPECT_EQ(e[i].peGreen, c.grays[i]);
      EXPECT_EQ(e[i].peBlue, c.grays[i]);
      EXPECT_EQ(e[i].peFlags, PC_NOCOLLAPSE);
    }
    if (c.reduction == rmGrayScale) {
      for (size_t i = 0; i < 256; ++i) EXPECT_EQ(e[i].peGreen, i);
    }
  }
  // This is the system's shared stock palette and not a new one, so the handle is compared
  // directly and not put in a TOwnedPalette.
  EXPECT_EQ(CreateDitherPalette(rmWindows20, NullHandle), HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  for (TColorReduction none : {rmNone, rmQuantize, rmQuantizeWindows})
    EXPECT_EQ(CreateDitherPalette(none, NullHandle), NullHandle);

  TOwnedPalette web(WebPalette());
  TOwnedPalette copy(CreateDitherPalette(rmPalette, web.Get()));
  EXPECT_EQ(entries_of(copy.Get()).size(), 216u);
  EXPECT_NE(copy.Get(), web.Get());
}

TEST(CreateDitherPalette, RefusesAMissingPalette) {
  // Caught by hand because EXPECT_THROW checks the type but not the message.
  try {
    CreateDitherPalette(rmPalette, NullHandle);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, sNoPalette.Text());
  }
  EXPECT_THROW(CreateDitherPalette(rmPalette, HPALETTE{0xDEAD}), GIFException);  // not a palette
}

TEST(CreateColorMapper, PairsReductionsWithLookups) {
  TOwnedPalette web(WebPalette());
  struct TCase {
    TColorReduction reduction;
    const char* lookup;
  } cases[] = {
      {rmMonochrome, "TMonochromeLookup"}, {rmGrayScale, "TGrayScaleLookup"}, {rmNetscape, "TNetscapeColorLookup"},
      {rmWindows20, "TSlowColorLookup"},   {rmQuantize, "TSlowColorLookup"},  {rmPalette, "TSlowColorLookup"},
  };
  for (const TCase& c : cases) EXPECT_STREQ(CreateColorMapper(web.Get(), c.reduction)->ClassName(), c.lookup);

  // The generic class is whatever TGenericColorMapper holds.
  const TColorLookupClass* saved = TGenericColorMapper;
  // This pointer is global, so it must be put back for later tests. EXPECT does not return on
  // failure, which lets the restoring line run.
  TGenericColorMapper = &TGrayScaleLookupClass;
  EXPECT_STREQ(CreateColorMapper(web.Get(), rmQuantize)->ClassName(), "TGrayScaleLookup");
  TGenericColorMapper = saved;
}

TEST(CreateDitherer, PairsModesWithEngines) {
  TNetscapeColorLookup cube(NullHandle);
  // Indexed by the mode's own value, so the names must stay in the order of TDitherMode.
  const char* names[] = {"TDitherEngine",   "TFloydSteinbergDitherer", "TStuckiDitherer", "TSierraDitherer",
                         "TJaJuNiDitherer", "TSteveArcheDitherer",     "TBurkesDitherer"};
  for (int mode = dmNearest; mode <= dmBurkes; ++mode) {
    const auto engine = CreateDitherer(TDitherMode(mode), 5, &cube);
    ASSERT_TRUE(engine);
    EXPECT_STREQ(engine->ClassName(), names[mode]);
    EXPECT_EQ(engine->GetWidth(), 5);
    // The engine must refer to the caller's lookup, not to a copy, so cube has to outlive it.
    EXPECT_EQ(engine->GetLookup(), &cube);
  }
  // A value one past the last mode gives an empty result.
  EXPECT_FALSE(CreateDitherer(TDitherMode(dmBurkes + 1), 5, &cube));
}

}  // namespace
}  // namespace gif
