/*
 * Checks the color lookups, which map an RGB color to a palette index and to the color stored
 * there. The fixed mappings are tested with hand-computed cases on both sides of their rounding
 * boundaries. The palette search is compared with the host's own nearest-index function over many
 * colors. The last test builds each lookup through its class descriptor.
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

// One expectation: the color asked for, the index it must give, and the color that must come back
// with it.
struct TLookupCase {
  uint8_t Red, Green, Blue;
  uint8_t Index;
  uint8_t R, G, B;
};

void expect_cases(TColorLookup& Lookup, const std::vector<TLookupCase>& Cases) {
  for (const TLookupCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << int(c.Red) << "," << int(c.Green) << "," << int(c.Blue));
    // Start values that differ from one another, so an output left unwritten or swapped shows up
    // in most cases.
    uint8_t R = 1, G = 2, B = 3;
    EXPECT_EQ(Lookup.Lookup(c.Red, c.Green, c.Blue, R, G, B), c.Index);
    EXPECT_EQ(R, c.R);
    EXPECT_EQ(G, c.G);
    EXPECT_EQ(B, c.B);
    // The caller's own variables as both inputs and outputs.
    uint8_t r = c.Red, g = c.Green, b = c.Blue;
    EXPECT_EQ(Lookup.Lookup(r, g, b, r, g, b), c.Index);
    EXPECT_EQ(r, c.R);
    EXPECT_EQ(g, c.G);
    EXPECT_EQ(b, c.B);
  }
}

// Each channel has six levels 51 apart, and the level is (value + 3) / 51. The index is red * 36 +
// green * 6 + blue. For 47, 48, 252 the levels are 0, 1 and 5, which gives index 11 and the color
// 0, 51, 255.
TEST(NetscapeColorLookup, MapsToTheColorCube) {
  TNetscapeColorLookup Lookup(NullHandle);
  EXPECT_EQ(Lookup.GetColors(), 216);
  expect_cases(Lookup, {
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

// The expected values fit weights of 77, 150 and 29 out of 256 with the fraction dropped: 255 * 77
// = 19635, and 19635 / 256 gives 76.
TEST(GrayScaleLookup, WeighsTheChannels) {
  TGrayScaleLookup Lookup(NullHandle);
  EXPECT_EQ(Lookup.GetColors(), 256);
  expect_cases(Lookup, {
                           {255, 255, 255, 255, 255, 255, 255},
                           {255, 0, 0, 76, 76, 76, 76},
                           {0, 255, 0, 149, 149, 149, 149},
                           {0, 0, 255, 28, 28, 28, 28},
                       });
}

// The sums in the cases use the gray weights, which add up to 256: 127 * 256 = 32512 is still
// black and 128 * 256 = 32768 is white.
TEST(MonochromeLookup, SplitsAtTheWeightedMiddle) {
  TMonochromeLookup Lookup(NullHandle);
  EXPECT_EQ(Lookup.GetColors(), 2);
  expect_cases(Lookup, {
                           {128, 128, 128, 1, 255, 255, 255},  // 32768
                           {127, 127, 127, 0, 0, 0, 0},        // exactly 32512: black
                           {255, 0, 0, 0, 0, 0, 0},            // 19635
                       });
}

// Nearest means the smallest sum of squared differences. For 20, 100, 10 that is 10500 to black
// and 139275 to white.
TEST(SlowColorLookup, FindsTheNearestEntry) {
  const TOwnedPalette Palette = gif_test::PaletteOf({{0, 0, 0, 0}, {255, 255, 255, 0}});
  TSlowColorLookup Lookup(Palette.Get());
  EXPECT_EQ(Lookup.GetColors(), 2);
  expect_cases(Lookup, {
                           {200, 200, 200, 1, 255, 255, 255},
                           {20, 100, 10, 0, 0, 0, 0},
                       });
}

TEST(SlowColorLookup, WithoutEntriesHasNoColors) {
  TSlowColorLookup Lookup(NullHandle);
  EXPECT_EQ(Lookup.GetColors(), 0);
  uint8_t R = 1, G = 2, B = 3;
  // Index 0 here does not mean an entry was found; only GetColors tells the two apart.
  EXPECT_EQ(Lookup.Lookup(9, 9, 9, R, G, B), 0);
  EXPECT_EQ(R, 1);  // left as they were
  EXPECT_EQ(G, 2);
  EXPECT_EQ(B, 3);
}

// The cell search must give exactly the host's answer, ties to the lowest
// index included, for palettes that are sparse, dense, clustered and
// duplicated.
TEST(SlowColorLookup, AgreesWithTheHostsNearestIndex) {
  // The fixed seed gives the same palettes and colors on every run, so a failure can be repeated.
  std::mt19937 Random(7);
  auto byte = [&] { return uint8_t(Random() & 255); };
  std::vector<std::vector<PALETTEENTRY>> Palettes;
  Palettes.push_back({{10, 20, 30, 0}});
  std::vector<PALETTEENTRY> Dense;
  for (int i = 0; i < 256; ++i) Dense.push_back({byte(), byte(), byte(), 0});
  Palettes.push_back(Dense);
  std::vector<PALETTEENTRY> Clustered;
  // Red stays within 120..135 and green within 0..7 while blue is free, which crowds the entries
  // into a thin strip and leaves most of the color space empty.
  for (int i = 0; i < 64; ++i) Clustered.push_back({uint8_t(120 + (byte() & 15)), uint8_t(byte() & 7), byte(), 0});
  Palettes.push_back(Clustered);
  // Equal entries and entries at equal distances from many colors.
  Palettes.push_back({{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {50, 50, 0, 0}, {0, 0, 0, 0}});
  for (const auto& Entries : Palettes) {
    const TOwnedPalette Palette = gif_test::PaletteOf(Entries);
    TSlowColorLookup Lookup(Palette.Get());
    ASSERT_EQ(Lookup.GetColors(), int32_t(Entries.size()));
    for (int n = 0; n < 20000; ++n) {
      // The first 1000 colors walk a grid in the blue = 0 plane, where the last palette has its
      // ties. At n = 50 the color 50, 0, 0 is equally far from entries 0, 1, 2, 4 and 5, and index
      // 0 must win.
      const uint8_t Red = n < 1000 ? uint8_t(n % 101) : byte();
      const uint8_t Green = n < 1000 ? uint8_t(n / 101 * 10) : byte();
      const uint8_t Blue = n < 1000 ? 0 : byte();
      uint8_t R, G, B;
      const uint8_t Index = Lookup.Lookup(Red, Green, Blue, R, G, B);
      // Fatal on a mismatch, so Entries is never read below with an index the host did not
      // confirm.
      ASSERT_EQ(Index, GetNearestPaletteIndex(Palette.Get(), RGB(Red, Green, Blue)))
          << int(Red) << "," << int(Green) << "," << int(Blue) << " of " << Entries.size();
      EXPECT_EQ(R, Entries[Index].peRed);
      EXPECT_EQ(G, Entries[Index].peGreen);
      EXPECT_EQ(B, Entries[Index].peBlue);
    }
  }
}

TEST(ColorLookupClass, DescriptorsBuildTheirClass) {
  EXPECT_EQ(TGenericColorMapper, &TSlowColorLookupClass);
  struct TCase {
    const TColorLookupClass* Class;
    const char* Name;
    int32_t Colors;
  } Cases[] = {
      {&TSlowColorLookupClass, "TSlowColorLookup", 0},
      {&TNetscapeColorLookupClass, "TNetscapeColorLookup", 216},
      {&TGrayScaleLookupClass, "TGrayScaleLookup", 256},
      {&TMonochromeLookupClass, "TMonochromeLookup", 2},
  };
  for (const TCase& c : Cases) {
    EXPECT_STREQ(c.Class->ClassName(), c.Name);
    const std::unique_ptr<TColorLookup> Lookup = c.Class->Create(NullHandle);
    EXPECT_STREQ(Lookup->ClassName(), c.Name);
    EXPECT_EQ(Lookup->GetColors(), c.Colors);
  }
}

}  // namespace
}  // namespace gif
