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
  const std::vector<TRgb> Colors = gif_test::RgbEntries(Palette);
  return {Colors.begin(), Colors.end()};
}

TEST(RefinedPalette, ServesAPhotographBetterThanTheOctree) {
  // Gradients, a few soft disks and noise.
  const int32_t Width = 160, Height = 120;
  std::mt19937 Random(7);
  std::vector<TRgb> Pixels;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t Disk = (x - 100) * (x - 100) + (y - 50) * (y - 50) < 900 ? 70 : 0;
      const auto noisy = [&](int32_t v) { return uint8_t(std::clamp(v + int32_t(Random() % 9) - 4, 0, 255)); };
      Pixels.push_back({noisy(30 + x + Disk), noisy(200 - y - Disk / 2), noisy(90 + (x + y) / 3 + Disk)});
    }
  for (const TDitherMode Mode : {dmNearest, dmFloydSteinberg}) {
    SCOPED_TRACE(int(Mode));
    auto Source = MakeBitmap(Width, Height, Pixels);
    const TOwnedPalette Refined(CreateRefinedPalette(*Source, 64));
    ASSERT_NE(Refined.Get(), NullHandle);
    EXPECT_LE(entries_of(Refined.Get()).size(), 64u);
    const auto Better = ReduceColors(*Source, rmPalette, Mode, 6, Refined.Get());
    const auto Octree = ReduceColors(*Source, rmQuantize, Mode, 6, NullHandle);
    EXPECT_LT(SquareError(*Source, *Better), 0.8 * SquareError(*Source, *Octree));
  }
}

TEST(RefinedPalette, ClustersComeOutAsTheirMeans) {
  // Eight clusters far apart, each of three colors in equal numbers: the
  // means are what eight entries can do best. A 32-bit bitmap is made 24-bit.
  const TRgb Centers[8] = {{20, 20, 20},   {230, 30, 40},  {30, 220, 50},  {40, 60, 210},
                           {220, 220, 30}, {210, 40, 200}, {50, 200, 220}, {225, 225, 225}};
  std::vector<TRgb> Pixels;
  std::set<TRgb> Means;
  for (const TRgb& c : Centers) {
    for (int32_t i = 0; i < 30; ++i) {
      Pixels.push_back({uint8_t(c.R - 6), c.G, c.B});
      Pixels.push_back({c.R, uint8_t(c.G + 6), c.B});
      Pixels.push_back({c.R, c.G, uint8_t(c.B + 9)});
    }
    Means.insert({uint8_t(c.R - 2), uint8_t(c.G + 2), uint8_t(c.B + 3)});
  }
  auto Bitmap = MakeBitmap(int32_t(Pixels.size()), 1, Pixels, pf32bit);
  const TOwnedPalette Palette(CreateRefinedPalette(*Bitmap, 8));
  EXPECT_EQ(entries_of(Palette.Get()), Means);
  EXPECT_EQ(Bitmap->GetPixelFormat(), pf24bit);
  // With room to spare, every color is an entry of its own.
  const TOwnedPalette Roomy(CreateRefinedPalette(*Bitmap, 256));
  EXPECT_EQ(entries_of(Roomy.Get()), std::set<TRgb>(Pixels.begin(), Pixels.end()));
}

TEST(RefinedPalette, OnePaletteServesSeveralImages) {
  auto Reds = MakeBitmap(4, 4, std::vector<TRgb>(16, {200, 10, 10}));
  auto Blues = MakeBitmap(2, 2, std::vector<TRgb>(4, {10, 10, 200}));
  TRefinedPalette Refined(2);
  {
    TDIBReader Reader(*Reds, pf24bit);
    Refined.AddImage(Reader);
  }
  {
    TDIBReader Reader(*Blues, pf24bit);
    Refined.AddImage(Reader);
  }
  const TOwnedPalette Palette(Refined.CreatePalette());
  EXPECT_EQ(entries_of(Palette.Get()), (std::set<TRgb>{{200, 10, 10}, {10, 10, 200}}));
}

TEST(RefinedPalette, SumsStayExactPastThirtyTwoBits) {
  // 4096 x 4112 white pixels, 257 short of what a 32-bit sum of 255s holds,
  // then 4096 x 1024 of (255, 252, 252), of the same group, whose first row
  // crosses that mark: one entry, the mean of all, (255, 254.4, 254.4).
  TRefinedPalette Refined(1);
  for (const auto& Image :
       {MakeFilledBitmap(4096, 4112, {255, 255, 255}), MakeFilledBitmap(4096, 1024, {255, 252, 252})}) {
    TDIBReader Reader(*Image, pf24bit);
    Refined.AddImage(Reader);
  }
  const TOwnedPalette Palette(Refined.CreatePalette());
  EXPECT_EQ(entries_of(Palette.Get()), (std::set<TRgb>{{255, 254, 254}}));
}

TEST(RefinedPalette, NoPixelsNoPalette) {
  EXPECT_EQ(TRefinedPalette(16).CreatePalette(), NullHandle);
  TBitmap Empty;
  EXPECT_EQ(CreateRefinedPalette(Empty, 16), NullHandle);
}

}  // namespace
}  // namespace gif
