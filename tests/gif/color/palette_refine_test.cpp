#include "gif/color/palette_refine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "gif/color/color_reduction.h"
#include "support/rgb_bitmap.h"

namespace gif {

using namespace host;
namespace {

using gif_test::MakeBitmap;
using gif_test::MakeFilledBitmap;
using gif_test::SquareError;
using gif_test::TRgb;

std::set<TRgb> entries_of(HPALETTE Palette) {
  const std::vector<TRgb> colors = gif_test::RgbEntries(Palette);
  return {colors.begin(), colors.end()};
}

TEST(RefinedPalette, ServesAPhotographBetterThanTheOctree) {
  // Gradients, a few soft disks and noise.
  const int32_t width = 160, height = 120;
  std::mt19937 random(7);
  std::vector<TRgb> pixels;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t disk = (x - 100) * (x - 100) + (y - 50) * (y - 50) < 900 ? 70 : 0;
      const auto noisy = [&](int32_t V) { return uint8_t(std::clamp(V + int32_t(random() % 9) - 4, 0, 255)); };
      pixels.push_back({noisy(30 + x + disk), noisy(200 - y - disk / 2), noisy(90 + (x + y) / 3 + disk)});
    }
  for (const TDitherMode mode : {dmNearest, dmFloydSteinberg}) {
    SCOPED_TRACE(int(mode));
    auto source = MakeBitmap(width, height, pixels);
    const TOwnedPalette refined(CreateRefinedPalette(*source, 64));
    ASSERT_NE(refined.Get(), NullHandle);
    EXPECT_LE(entries_of(refined.Get()).size(), 64u);
    const auto better = ReduceColors(*source, rmPalette, mode, 6, refined.Get());
    const auto octree = ReduceColors(*source, rmQuantize, mode, 6, NullHandle);
    EXPECT_LT(SquareError(*source, *better), 0.8 * SquareError(*source, *octree));
  }
}

TEST(RefinedPalette, ClustersComeOutAsTheirMeans) {
  // Eight clusters far apart, each of three colors in equal numbers: the
  // means are what eight entries can do best. A 32-bit bitmap is made 24-bit.
  const TRgb centers[8] = {{20, 20, 20},   {230, 30, 40},  {30, 220, 50},  {40, 60, 210},
                           {220, 220, 30}, {210, 40, 200}, {50, 200, 220}, {225, 225, 225}};
  std::vector<TRgb> pixels;
  std::set<TRgb> means;
  for (const TRgb& c : centers) {
    for (int32_t i = 0; i < 30; ++i) {
      pixels.push_back({uint8_t(c.r - 6), c.g, c.b});
      pixels.push_back({c.r, uint8_t(c.g + 6), c.b});
      pixels.push_back({c.r, c.g, uint8_t(c.b + 9)});
    }
    means.insert({uint8_t(c.r - 2), uint8_t(c.g + 2), uint8_t(c.b + 3)});
  }
  auto bitmap = MakeBitmap(int32_t(pixels.size()), 1, pixels, pf32bit);
  const TOwnedPalette palette(CreateRefinedPalette(*bitmap, 8));
  EXPECT_EQ(entries_of(palette.Get()), means);
  EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
  // With room to spare, every color is an entry of its own.
  const TOwnedPalette roomy(CreateRefinedPalette(*bitmap, 256));
  EXPECT_EQ(entries_of(roomy.Get()), std::set<TRgb>(pixels.begin(), pixels.end()));
}

TEST(RefinedPalette, OnePaletteServesSeveralImages) {
  auto reds = MakeBitmap(4, 4, std::vector<TRgb>(16, {200, 10, 10}));
  auto blues = MakeBitmap(2, 2, std::vector<TRgb>(4, {10, 10, 200}));
  TRefinedPalette refined(2);
  {
    TDIBReader reader(*reds, pf24bit);
    refined.AddImage(reader);
  }
  {
    TDIBReader reader(*blues, pf24bit);
    refined.AddImage(reader);
  }
  const TOwnedPalette palette(refined.CreatePalette());
  EXPECT_EQ(entries_of(palette.Get()), (std::set<TRgb>{{200, 10, 10}, {10, 10, 200}}));
}

TEST(RefinedPalette, SumsStayExactPastThirtyTwoBits) {
  // 4096 x 4112 white pixels, 257 short of what a 32-bit sum of 255s holds,
  // then 4096 x 1024 of (255, 252, 252), of the same group, whose first row
  // crosses that mark: one entry, the mean of all, (255, 254.4, 254.4).
  TRefinedPalette refined(1);
  for (const auto& image :
       {MakeFilledBitmap(4096, 4112, {255, 255, 255}), MakeFilledBitmap(4096, 1024, {255, 252, 252})}) {
    TDIBReader reader(*image, pf24bit);
    refined.AddImage(reader);
  }
  const TOwnedPalette palette(refined.CreatePalette());
  EXPECT_EQ(entries_of(palette.Get()), (std::set<TRgb>{{255, 254, 254}}));
}

TEST(RefinedPalette, NoPixelsNoPalette) {
  EXPECT_EQ(TRefinedPalette(16).CreatePalette(), NullHandle);
  TBitmap empty;
  EXPECT_EQ(CreateRefinedPalette(empty, 16), NullHandle);
}

}  // namespace
}  // namespace gif
