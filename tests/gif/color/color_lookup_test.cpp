/*
 * Checks the color lookups, which turn a red, green and blue value into a palette index and also
 * hand back the color found at that index. The lookups with a fixed set of colors are tested with
 * hand-worked tables that expect_cases runs, and the palette search is compared with the host's
 * GetNearestPaletteIndex over many colors. Palettes are declared before the lookups built from
 * them, so they outlive them. The last test goes through the class descriptors, which create a
 * lookup without naming its type.
 */
#include "gif/color/color_lookup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gif/format/settings.h"
#include "support/render_probe.h"

namespace gif {

using namespace host;
namespace {

struct TLookupCase {
  uint8_t red, green, blue;
  uint8_t index;
  uint8_t r, g, b;
};

// Each case runs twice, first with separate outputs and then with the inputs reused as outputs,
// and both must give the same index and color.
void expect_cases(TColorLookup& Lookup, const std::vector<TLookupCase>& Cases) {
  for (const TLookupCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << int(c.red) << "," << int(c.green) << "," << int(c.blue));
    // The starting values 1, 2 and 3 appear in no expected color of the tables, so an output that
    // Lookup leaves unwritten shows up as a mismatch.
    uint8_t r = 1, g = 2, b = 3;
    EXPECT_EQ(Lookup.Lookup(c.red, c.green, c.blue, r, g, b), c.index);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    // The caller's own variables as both inputs and outputs.
    uint8_t red = c.red, green = c.green, blue = c.blue;
    EXPECT_EQ(Lookup.Lookup(red, green, blue, red, green, blue), c.index);
    EXPECT_EQ(red, c.r);
    EXPECT_EQ(green, c.g);
    EXPECT_EQ(blue, c.b);
  }
}

// The expected index is 36 * red level + 6 * green level + blue level, where a level is (value +
// 3) / 51 rounded down. For 47, 48, 252 the levels are 0, 1 and 5, giving index 11 and the color
// 0, 51, 255.
TEST(NetscapeColorLookup, MapsToTheColorCube) {
  TNetscapeColorLookup lookup(NullHandle);
  EXPECT_EQ(lookup.GetColors(), 216);
  expect_cases(lookup, {
                           {0, 0, 0, 0, 0, 0, 0},
                           {255, 255, 255, 215, 255, 255, 255},
                           {47, 48, 252, 11, 0, 51, 255},
                           {128, 128, 128, 86, 102, 102, 102},
                           // Level boundaries with the offset 3: 98|99, 149|150, 200|201, 251|252.
                           {98, 99, 0, 1 * 36 + 2 * 6, 51, 102, 0},
                           {149, 150, 0, 2 * 36 + 3 * 6, 102, 153, 0},
                           {200, 201, 251, 3 * 36 + 4 * 6 + 4, 153, 204, 204},
                       });
}

// The expected values follow (77 * red + 150 * green + 29 * blue) / 256, rounded down. Pure red
// gives 19635 / 256 = 76, and white stays 255 because the weights add up to 256.
TEST(GrayScaleLookup, WeighsTheChannels) {
  TGrayScaleLookup lookup(NullHandle);
  EXPECT_EQ(lookup.GetColors(), 256);
  expect_cases(lookup, {
                           {255, 255, 255, 255, 255, 255, 255},
                           {255, 0, 0, 76, 76, 76, 76},
                           {0, 255, 0, 149, 149, 149, 149},
                           {0, 0, 255, 28, 28, 28, 28},
                       });
}

// The same weighted sum decides here without the division, and only a sum above 32512 gives white.
// Gray 127 reaches exactly 127 * 256 = 32512 and stays black.
TEST(MonochromeLookup, SplitsAtTheWeightedMiddle) {
  TMonochromeLookup lookup(NullHandle);
  EXPECT_EQ(lookup.GetColors(), 2);
  expect_cases(lookup, {
                           {128, 128, 128, 1, 255, 255, 255},  // 32768
                           {127, 127, 127, 0, 0, 0, 0},        // exactly 32512: black
                           {255, 0, 0, 0, 0, 0, 0},            // 19635
                       });
}

// For 200, 200, 200 the squared distance to white is 3 * 55 * 55 = 9075 and to black 120000, so
// entry 1 wins.
TEST(SlowColorLookup, FindsTheNearestEntry) {
  const TOwnedPalette palette = gif_test::PaletteOf({{0, 0, 0, 0}, {255, 255, 255, 0}});
  TSlowColorLookup lookup(palette.Get());
  EXPECT_EQ(lookup.GetColors(), 2);
  expect_cases(lookup, {
                           {200, 200, 200, 1, 255, 255, 255},
                           {20, 100, 10, 0, 0, 0, 0},
                       });
}

// An index of 0 comes back even though there is no entry 0, so the result means something only
// when GetColors is above 0.
TEST(SlowColorLookup, WithoutEntriesHasNoColors) {
  TSlowColorLookup lookup(NullHandle);
  EXPECT_EQ(lookup.GetColors(), 0);
  uint8_t r = 1, g = 2, b = 3;
  EXPECT_EQ(lookup.Lookup(9, 9, 9, r, g, b), 0);
  EXPECT_EQ(r, 1);  // left as they were
  EXPECT_EQ(g, 2);
  EXPECT_EQ(b, 3);
}

// The cell search must give exactly the host's answer, ties to the lowest
// index included, for palettes that are sparse, dense, clustered and
// duplicated.
TEST(SlowColorLookup, AgreesWithTheHostsNearestIndex) {
  // The fixed seed gives the same colors on each run, so a failure can be repeated.
  std::mt19937 random(7);
  auto byte = [&] { return uint8_t(random() & 255); };
  std::vector<std::vector<PALETTEENTRY>> palettes;
  palettes.push_back({{10, 20, 30, 0}});
  std::vector<PALETTEENTRY> dense;
  for (int i = 0; i < 256; ++i) dense.push_back({byte(), byte(), byte(), 0});
  palettes.push_back(dense);
  std::vector<PALETTEENTRY> clustered;
  // Red stays within 120 to 135 and green within 0 to 7, while blue is free, so the entries crowd
  // into a thin strip.
  for (int i = 0; i < 64; ++i) clustered.push_back({uint8_t(120 + (byte() & 15)), uint8_t(byte() & 7), byte(), 0});
  palettes.push_back(clustered);
  // Equal entries and entries at equal distances from many colors.
  palettes.push_back({{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {50, 50, 0, 0}, {0, 0, 0, 0}});
  for (const auto& entries : palettes) {
    const TOwnedPalette palette = gif_test::PaletteOf(entries);
    TSlowColorLookup lookup(palette.Get());
    ASSERT_EQ(lookup.GetColors(), int32_t(entries.size()));
    for (int n = 0; n < 20000; ++n) {
      // The first 1000 colors walk a grid, red 0 to 100 and green 0 to 90 in tens, to hit exact
      // ties in the last palette. At n = 50 the color 50, 0, 0 is equally far from entries 0, 1
      // and 4, and index 0 must win.
      const uint8_t red = n < 1000 ? uint8_t(n % 101) : byte();
      const uint8_t green = n < 1000 ? uint8_t(n / 101 * 10) : byte();
      const uint8_t blue = n < 1000 ? 0 : byte();
      uint8_t r, g, b;
      const uint8_t index = lookup.Lookup(red, green, blue, r, g, b);
      // The first wrong index ends the test, so the entries below are read only with an index the
      // host agrees on.
      ASSERT_EQ(index, GetNearestPaletteIndex(palette.Get(), RGB(red, green, blue)))
          << int(red) << "," << int(green) << "," << int(blue) << " of " << entries.size();
      EXPECT_EQ(r, entries[index].peRed);
      EXPECT_EQ(g, entries[index].peGreen);
      EXPECT_EQ(b, entries[index].peBlue);
    }
  }
}

// TGenericColorMapper is a global that starts out as the slow search, so a test that swaps it has
// to put it back. With no palette the slow search has 0 colors, while the others bring their own
// count.
TEST(ColorLookupClass, DescriptorsBuildTheirClass) {
  EXPECT_EQ(TGenericColorMapper, &TSlowColorLookupClass);
  struct TCase {
    const TColorLookupClass* lookup_class;
    const char* name;
    int32_t colors;
  } cases[] = {
      {&TSlowColorLookupClass, "TSlowColorLookup", 0},
      {&TNetscapeColorLookupClass, "TNetscapeColorLookup", 216},
      {&TGrayScaleLookupClass, "TGrayScaleLookup", 256},
      {&TMonochromeLookupClass, "TMonochromeLookup", 2},
  };
  for (const TCase& c : cases) {
    EXPECT_STREQ(c.lookup_class->ClassName(), c.name);
    const std::unique_ptr<TColorLookup> lookup = c.lookup_class->Create(NullHandle);
    EXPECT_STREQ(lookup->ClassName(), c.name);
    EXPECT_EQ(lookup->GetColors(), c.colors);
  }
}

}  // namespace
}  // namespace gif
