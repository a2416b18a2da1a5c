/*
 * Feeds known pixels to an octree quantizer and compares the color table it yields, then checks
 * the palettes and the lookup and dither objects that a reduction is built from. Two helpers turn
 * a quantizer's table and a palette handle into vectors, so that order and count are compared
 * along with the colors. New palettes are held by TOwnedPalette, while the stock palette is used
 * without an owner. Random pixels come from fixed seeds, so a run can be repeated.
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

struct TRgb {
  uint8_t R, G, B;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Checks as it converts: the number of entries written must equal the number of leaves, and the
// reserved byte must be 0. Calling it without using the result is therefore still a test.
std::vector<TRgb> table_of(const TColorQuantizer& Quantizer) {
  TRGBQuadArray Table{};
  const int32_t Count = Quantizer.GetColorTable(Table);
  EXPECT_EQ(Count, Quantizer.GetLeafCount());
  std::vector<TRgb> Colors;
  for (int32_t i = 0; i < Count; ++i) {
    EXPECT_EQ(Table[size_t(i)].rgbReserved, 0);
    Colors.push_back({Table[size_t(i)].rgbRed, Table[size_t(i)].rgbGreen, Table[size_t(i)].rgbBlue});
  }
  return Colors;
}

std::vector<PALETTEENTRY> entries_of(HPALETTE Palette) {
  // Without a buffer the call returns the number of entries, which sizes the vector for the second
  // call.
  std::vector<PALETTEENTRY> Entries(GetPaletteEntries(Palette, 0, 256, nullptr));
  GetPaletteEntries(Palette, 0, uint32_t(Entries.size()), Entries.data());
  return Entries;
}

// The tree path uses the top six bits of a channel, which alone would turn 13, 201, 77 into 12,
// 200, 76. The leaf sums full values instead: 130, 2010 and 770 over ten pixels give the color
// back exactly.
TEST(ColorQuantizer, KeepsExactSumsOfOneColor) {
  TColorQuantizer Quantizer(256, 6);
  for (int i = 0; i < 10; ++i) Quantizer.ProcessPixel(13, 201, 77);
  EXPECT_EQ(table_of(Quantizer), (std::vector<TRgb>{{13, 201, 77}}));
}

// A child's number takes one bit from each channel: red counts 4, green 2, blue 1. Red is fed
// first but comes out last, so the table follows the tree and not the order of arrival.
TEST(ColorQuantizer, OrdersByTreeIndex) {
  TColorQuantizer Quantizer(256, 6);
  Quantizer.ProcessPixel(255, 0, 0);  // child 4 at level 0
  Quantizer.ProcessPixel(0, 0, 255);  // child 1
  EXPECT_EQ(table_of(Quantizer), (std::vector<TRgb>{{0, 0, 255}, {255, 0, 0}}));
}

// Black, white and red with room for two: red's, white's and black's
// single-child nodes are merged level by level from 5 up to 1, still three
// leaves, and then two of the root's children. All three hold one pixel, so
// white (the highest index) goes, into red, the nearer of the other two:
// (510, 255, 255) / 2.
TEST(ColorQuantizer, ReducesDeepestNewestFirst) {
  TColorQuantizer Quantizer(2, 6);
  Quantizer.ProcessPixel(0, 0, 0);
  Quantizer.ProcessPixel(255, 255, 255);
  // Two leaves are still within the limit; the third color is what forces the merging.
  EXPECT_EQ(Quantizer.GetLeafCount(), 2);
  Quantizer.ProcessPixel(255, 0, 0);
  EXPECT_EQ(table_of(Quantizer), (std::vector<TRgb>{{0, 0, 0}, {255, 127, 127}}));
}

// With one bit per channel the root's children are the leaves. The child
// with the fewest pixels joins the one nearest to it; on a tie in distance,
// the lower index.
TEST(ColorQuantizer, MergesTheRootsChildrenInPairs) {
  // The single pixel is fed last, when the other colors already have their full counts, so it is
  // the one that moves. In the first case red becomes (3 * 0 + 200) / 4 = 50; in the second green
  // becomes (2 * 0 + 128) / 3 = 42, rounded down.
  struct TFeed {
    TRgb Color;
    int Pixels;
  };
  const struct {
    const char* Name;
    std::vector<TFeed> Feed;
    std::vector<TRgb> Table;
  } Cases[] = {
      // Red (1 pixel) is nearer black (child 0) than white (child 7).
      {"fewest into nearest", {{{0, 0, 0}, 3}, {{255, 255, 255}, 2}, {{200, 0, 0}, 1}}, {{50, 0, 0}, {255, 255, 255}}},
      // Green (child 2) is 128 from black (child 0) and from (128, 128, 0)
      // (child 6).
      {"distance tie", {{{0, 0, 0}, 2}, {{128, 128, 0}, 2}, {{0, 128, 0}, 1}}, {{0, 42, 0}, {128, 128, 0}}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TColorQuantizer Quantizer(2, 1);
    for (const TFeed& f : c.Feed)
      for (int i = 0; i < f.Pixels; ++i) Quantizer.ProcessPixel(f.Color.R, f.Color.G, f.Color.B);
    EXPECT_EQ(table_of(Quantizer), c.Table);
  }
}

// Limits below 8 keep that many distinct colors of a varied image, not one.
TEST(ColorQuantizer, SmallLimitsKeepThatManyColors) {
  std::mt19937 Random(2);
  for (int32_t MaxColors : {1, 2, 4, 7}) {
    SCOPED_TRACE(MaxColors);
    TColorQuantizer Quantizer(MaxColors, 6);
    for (int i = 0; i < 20000; ++i) Quantizer.ProcessPixel(uint8_t(Random()), uint8_t(Random()), uint8_t(Random()));
    const std::vector<TRgb> Table = table_of(Quantizer);
    ASSERT_EQ(Table.size(), size_t(MaxColors));
    // The count alone could be met by repeated entries, so each pair is compared.
    for (size_t i = 0; i < Table.size(); ++i)
      for (size_t j = i + 1; j < Table.size(); ++j) EXPECT_FALSE(Table[i] == Table[j]);
  }
}

// With two bits per channel, (0, 0, 0) and (0, 0, 64) share one level-1
// node and (255, 0, 0) and (255, 0, 64) another. The fourth color makes four
// leaves; the level-1 node made last (the reds') is the one merged.
TEST(ColorQuantizer, MergesTheNewestNodeOfTheDeepestLevel) {
  // 64 has its top bit clear and the next one set, so it parts from 0 at the second level. Merging
  // the reds averages blue to (0 + 64) / 2 = 32 and leaves the two dark colors exact.
  TColorQuantizer Quantizer(3, 2);
  Quantizer.ProcessPixel(0, 0, 0);
  Quantizer.ProcessPixel(0, 0, 64);
  Quantizer.ProcessPixel(255, 0, 0);
  Quantizer.ProcessPixel(255, 0, 64);
  EXPECT_EQ(table_of(Quantizer), (std::vector<TRgb>{{0, 0, 0}, {0, 0, 64}, {255, 0, 32}}));
}

TEST(ColorQuantizer, NeverHoldsMoreLeavesThanAllowed) {
  std::mt19937 Random(1);
  for (int32_t MaxColors : {1, 7, 16, 256}) {
    TColorQuantizer Quantizer(MaxColors, 6);
    for (int i = 0; i < 20000; ++i) {
      Quantizer.ProcessPixel(uint8_t(Random()), uint8_t(Random()), uint8_t(Random()));
      // Checked after every pixel, since the limit has to hold throughout and not just at the end.
      // The assertion stops at the first breach.
      ASSERT_LE(Quantizer.GetLeafCount(), MaxColors);
    }
    EXPECT_GE(Quantizer.GetLeafCount(), 1);
    // Called for the checks inside it; the colors themselves do not matter here.
    table_of(Quantizer);
  }
}

// 8.5 million white pixels sum to more than 2^31 per channel.
TEST(ColorQuantizer, SumsDoNotOverflow) {
  TColorQuantizer Quantizer(256, 6);
  // The sum is 8,500,000 * 255 = 2,167,500,000, above the 2,147,483,647 a signed 32-bit integer
  // can hold.
  for (int i = 0; i < 8500000; ++i) Quantizer.ProcessPixel(255, 255, 255);
  EXPECT_EQ(table_of(Quantizer), (std::vector<TRgb>{{255, 255, 255}}));
}

TEST(BuildPalette, PutsTheDefaultColorsFirstForWindows) {
  TRGBQuadArray Table{};
  // RGBQUAD lists blue, green, red, so i is the blue value and i / 2 the red one. Entry 2 is thus
  // red 1, green 253, blue 2, as checked at the end.
  for (int i = 0; i < 256; ++i) Table[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  const std::vector<PALETTEENTRY> Defaults = entries_of(HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  ASSERT_EQ(Defaults.size(), 20u);

  // The 20 default colors and 250 table colors would make 270 entries. A palette holds 256, so the
  // table's last 14 are left out and 236 follow the defaults.
  TOwnedPalette Windows(BuildPalette(Table, 250, true));
  const std::vector<PALETTEENTRY> W = entries_of(Windows.Get());
  ASSERT_EQ(W.size(), 256u);
  for (size_t i = 0; i < 20; ++i)
    EXPECT_EQ(W[i].peRed | W[i].peGreen << 8 | W[i].peBlue << 16,
              Defaults[i].peRed | Defaults[i].peGreen << 8 | Defaults[i].peBlue << 16);
  for (size_t i = 0; i < 236; ++i) {
    EXPECT_EQ(W[20 + i].peRed, Table[i].rgbRed);
    EXPECT_EQ(W[20 + i].peGreen, Table[i].rgbGreen);
    EXPECT_EQ(W[20 + i].peBlue, Table[i].rgbBlue);
  }

  TOwnedPalette Plain(BuildPalette(Table, 3, false));
  const std::vector<PALETTEENTRY> P = entries_of(Plain.Get());
  ASSERT_EQ(P.size(), 3u);
  EXPECT_EQ(P[2].peRed, 1);
  EXPECT_EQ(P[2].peGreen, 253);
  EXPECT_EQ(P[2].peBlue, 2);
}

TEST(WebPalette, IsTheColorCubeInLookupOrder) {
  TOwnedPalette Web(WebPalette());
  const std::vector<PALETTEENTRY> E = entries_of(Web.Get());
  ASSERT_EQ(E.size(), 216u);
  auto rgb = [&](size_t i) { return TRgb{E[i].peRed, E[i].peGreen, E[i].peBlue}; };
  EXPECT_EQ(rgb(0), (TRgb{0, 0, 0}));
  EXPECT_EQ(rgb(215), (TRgb{255, 255, 255}));
  EXPECT_EQ(rgb(5), (TRgb{0, 0, 255}));
  EXPECT_EQ(rgb(180), (TRgb{255, 0, 0}));
  // The cube lookup computes its index from the color and needs no palette. Its numbering must
  // match the palette's order, index = 36 * red + 6 * green + blue in steps of 51, or mapped
  // pixels would show other colors.
  TNetscapeColorLookup Cube(NullHandle);
  for (size_t i = 0; i < 216; ++i) {
    uint8_t R, G, B;
    EXPECT_EQ(Cube.Lookup(E[i].peRed, E[i].peGreen, E[i].peBlue, R, G, B), i);
    EXPECT_EQ(E[i].peFlags, 0);
  }
}

TEST(CopyPalette, CopiesEntriesIntoANewHandle) {
  EXPECT_EQ(CopyPalette(NullHandle), NullHandle);
  TOwnedPalette Web(WebPalette());
  TOwnedPalette Copy(CopyPalette(Web.Get()));
  ASSERT_NE(Copy.Get(), NullHandle);
  // The copy needs a handle of its own because both owners delete what they hold.
  EXPECT_NE(Copy.Get(), Web.Get());
  const std::vector<PALETTEENTRY> A = entries_of(Web.Get()), B = entries_of(Copy.Get());
  ASSERT_EQ(A.size(), B.size());
  // The three channels are packed into one number, which leaves the entry flags out of the
  // comparison.
  for (size_t i = 0; i < A.size(); ++i)
    EXPECT_EQ(A[i].peRed | A[i].peGreen << 8 | A[i].peBlue << 16, B[i].peRed | B[i].peGreen << 8 | B[i].peBlue << 16);
}

TEST(CreateDitherPalette, GivesEachReductionsPalette) {
  struct TCase {
    TColorReduction Reduction;
    size_t Count;
    std::vector<uint8_t> Grays;  // when the palette is gray levels with PC_NOCOLLAPSE
  } Cases[] = {
      {rmWindowsGray, 4, {0, 128, 192, 255}},
      {rmMonochrome, 2, {0, 255}},
      {rmGrayScale, 256, {}},
      {rmNetscape, 216, {}},
      {rmWindows256, 256, {}},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(int(c.Reduction));
    TOwnedPalette Palette(CreateDitherPalette(c.Reduction, NullHandle));
    const std::vector<PALETTEENTRY> E = entries_of(Palette.Get());
    ASSERT_EQ(E.size(), c.Count);
    for (size_t i = 0; i < c.Grays.size(); ++i) {
      EXPECT_EQ(E[i].peRed, c.Grays[i]);
      EXPECT_EQ(E[i].peGreen, c.Grays[i]);
      EXPECT_EQ(E[i].peBlue, c.Grays[i]);
      EXPECT_EQ(E[i].peFlags, PC_NOCOLLAPSE);
    }
    if (c.Reduction == rmGrayScale) {
      for (size_t i = 0; i < 256; ++i) EXPECT_EQ(E[i].peGreen, i);
    }
  }
  // This case returns the shared stock handle itself, not a new palette, so it must not be put
  // into an owner.
  EXPECT_EQ(CreateDitherPalette(rmWindows20, NullHandle), HandleCast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  // These reductions have no fixed palette: one does not reduce, and the others derive their
  // colors from the image.
  for (TColorReduction None : {rmNone, rmQuantize, rmQuantizeWindows})
    EXPECT_EQ(CreateDitherPalette(None, NullHandle), NullHandle);

  TOwnedPalette Web(WebPalette());
  TOwnedPalette Copy(CreateDitherPalette(rmPalette, Web.Get()));
  EXPECT_EQ(entries_of(Copy.Get()).size(), 216u);
  EXPECT_NE(Copy.Get(), Web.Get());
}

TEST(CreateDitherPalette, RefusesAMissingPalette) {
  try {
    CreateDitherPalette(rmPalette, NullHandle);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, sNoPalette.Text());
  }
  // A handle that is not null still has to name a palette; an unusable one is refused by
  // exception, not passed on.
  EXPECT_THROW(CreateDitherPalette(rmPalette, HPALETTE{0xDEAD}), GIFException);  // not a palette
}

TEST(CreateColorMapper, PairsReductionsWithLookups) {
  TOwnedPalette Web(WebPalette());
  struct TCase {
    TColorReduction Reduction;
    const char* Lookup;
  } Cases[] = {
      {rmMonochrome, "TMonochromeLookup"}, {rmGrayScale, "TGrayScaleLookup"}, {rmNetscape, "TNetscapeColorLookup"},
      {rmWindows20, "TSlowColorLookup"},   {rmQuantize, "TSlowColorLookup"},  {rmPalette, "TSlowColorLookup"},
  };
  for (const TCase& c : Cases) EXPECT_STREQ(CreateColorMapper(Web.Get(), c.Reduction)->ClassName(), c.Lookup);

  // The generic class is whatever TGenericColorMapper holds.
  const TColorLookupClass* Saved = TGenericColorMapper;
  // This is a global that other tests rely on. The check after it is an EXPECT, which lets the
  // test run on to the line that restores the old value.
  TGenericColorMapper = &TGrayScaleLookupClass;
  EXPECT_STREQ(CreateColorMapper(Web.Get(), rmQuantize)->ClassName(), "TGrayScaleLookup");
  TGenericColorMapper = Saved;
}

TEST(CreateDitherer, PairsModesWithEngines) {
  TNetscapeColorLookup Cube(NullHandle);
  // Indexed by the mode's value, so the names must stay in the order of the enumeration, starting
  // at dmNearest as 0.
  const char* Names[] = {"TDitherEngine",   "TFloydSteinbergDitherer", "TStuckiDitherer", "TSierraDitherer",
                         "TJaJuNiDitherer", "TSteveArcheDitherer",     "TBurkesDitherer"};
  for (int Mode = dmNearest; Mode <= dmBurkes; ++Mode) {
    const auto Engine = CreateDitherer(TDitherMode(Mode), 5, &Cube);
    ASSERT_TRUE(Engine);
    EXPECT_STREQ(Engine->ClassName(), Names[Mode]);
    EXPECT_EQ(Engine->GetWidth(), 5);
    EXPECT_EQ(Engine->GetLookup(), &Cube);
  }
  // A value past the last mode gives an empty pointer and no fallback engine, so callers have to
  // test the result.
  EXPECT_FALSE(CreateDitherer(TDitherMode(dmBurkes + 1), 5, &Cube));
}

}  // namespace
}  // namespace gif
