// The animation optimizer's lossy and colors settings on small documents:
// every composed pixel stays within the level's bound of the original,
// whatever the disposal, the frames and their timing stay, level 0 is the
// lossless result, noise gets smaller, and the colors step leaves no more
// colors than asked.
#include "gif/optimize/lossy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gif/format/application_extension.h"
#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/frame.h"
#include "gif/format/item.h"
#include "gif/format/settings.h"
#include "gif/optimize/animation_optimizer.h"
#include "gif/optimize/animation_quality.h"
#include "platform/scope_exit.h"
#include "support/document_fixture.h"
#include "support/document_load.h"
#include "support/gif_builder.h"

namespace gif {
namespace {

using gif_test::Frame;
using gif_test::MakeDocument;
using gif_test::TBytes;
using gif_test::TFrameFixture;

constexpr int32_t kRamp = 63;    // entries 0 to 62 a dark ramp, 63 transparent
constexpr int32_t kBright = 64;  // entries 64 to 127 a bright ramp
constexpr int32_t kTransparent = 63;

// 128 colors: a dark ramp and a bright one, neighbours about 3.7 apart.
std::vector<uint32_t> palette() {
  std::vector<uint32_t> colors;
  for (uint32_t i = 0; i < 64; ++i) colors.push_back((i * 3) << 16 | (i * 2) << 8 | i);
  for (uint32_t i = 0; i < 64; ++i) colors.push_back((255 - i * 3) << 16 | (255 - i * 2) << 8 | (200 - i));
  return colors;
}

// W x H noise over a horizontal ramp of the entries from First on.
std::vector<uint8_t> noisy_ramp(int32_t Width, int32_t Height, int32_t First, uint32_t Seed) {
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      Seed = Seed * 1103515245u + 12345u;
      const int32_t noise = int32_t((Seed >> 16) % 7) - 3;
      pixels.push_back(uint8_t(First + std::clamp(x * (kRamp - 1) / Width + noise, 0, kRamp - 1)));
    }
  return pixels;
}

void add_loop(TGIFImage& Image, uint16_t Loops) {
  NewItem<TGIFAppExtNSLoop>(Image.GetImages()->GetFrame(0)).SetLoops(Loops);
}

TBytes saved(TGIFImage& Image) {
  const auto bytes = gif_test::SaveGif(Image);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(TBytes{});
}

struct TCase {
  const char* name;
  std::function<std::unique_ptr<TGIFImage>()> make;
};

const std::vector<TCase>& cases() {
  static const std::vector<TCase> all = {
      {"one noisy frame",
       [] {
         auto image = MakeDocument(48, 16, palette(), {Frame(48, 16, noisy_ramp(48, 16, 0, 1))});
         add_loop(*image, 3);
         return image;
       }},
      {"transparent frame over a kept one, interlaced, with delays",
       [] {
         std::vector<uint8_t> second = noisy_ramp(40, 12, 0, 1);
         for (size_t i = 0; i < second.size(); i += 3) second[i] = kTransparent;
         auto image = MakeDocument(40, 12, palette(),
                                   {Frame(40, 12, noisy_ramp(40, 12, 0, 1)).Delay(7),
                                    Frame(40, 12, second).Transparent(kTransparent).Delay(9)});
         image->GetImages()->GetFrame(1)->SetInterlaced(true);
         add_loop(*image, 0);
         return image;
       }},
      // What the first frame showed is cleared before the second, which
      // wants it back: transparency would show nothing there.
      {"background disposal",
       [] {
         return MakeDocument(40, 12, palette(),
                             {Frame(24, 8, noisy_ramp(24, 8, 0, 2)).At(4, 2).Disposal(dmBackground).Delay(5),
                              Frame(24, 8, noisy_ramp(24, 8, 0, 2)).At(4, 2).Transparent(kTransparent)});
       }},
      // The bright second frame is undone before the third, which shows it
      // again: transparency would show the dark first one.
      {"previous disposal",
       [] {
         return MakeDocument(40, 12, palette(),
                             {Frame(40, 12, noisy_ramp(40, 12, 0, 3)),
                              Frame(30, 10, noisy_ramp(30, 10, kBright, 4)).At(5, 1).Disposal(dmPrevious),
                              Frame(30, 10, noisy_ramp(30, 10, kBright, 4)).At(5, 1).Transparent(kTransparent)});
       }},
      {"local tables, a frame past the screen",
       [] {
         return MakeDocument(32, 10, {},
                             {Frame(32, 10, noisy_ramp(32, 10, 0, 5)).Local(palette()),
                              Frame(24, 8, noisy_ramp(24, 8, kBright, 6)).At(16, 4).Local(palette()).Transparent(63)});
       }},
  };
  return all;
}

// Frames with an image, and colors in use in each one's active table.
int32_t shown_frames(const TGIFImage& Image) {
  int32_t count = 0;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) count += !Image.GetImages()->GetFrame(i)->GetEmpty();
  return count;
}

// The entries of its active table that a frame's pixels use, the
// transparent one among them (a table on file has as many entries as the
// next power of two).
int32_t used_colors(const TGIFFrame& Frame) {
  bool used[256] = {};
  for (int32_t i = 0; i < Frame.GetDataSize(); ++i) used[Frame.GetData()[i]] = true;
  return int32_t(std::count(std::begin(used), std::end(used), true));
}

TBytes optimized(const TCase& Case, int32_t Lossy, int32_t Colors, TGIFAnimationOptimizeResult* Result = nullptr) {
  auto image = Case.make();
  TGIFAnimationOptimizeSettings settings;
  settings.lossy = Lossy;
  settings.colors = Colors;
  const TGIFAnimationOptimizeResult result = OptimizeAnimation(*image, settings);
  if (Result != nullptr) *Result = result;
  return saved(*image);
}

TEST(LossyOptimizing, KeepsEveryComposedPixelWithinTheBoundTheFramesAndTheirTiming) {
  for (const TCase& c : cases()) {
    for (const int32_t level : {10, 40, 200}) {
      SCOPED_TRACE(testing::Message() << c.name << ", level " << level);
      const auto original = c.make();
      const TBytes bytes = optimized(c, level, 0);
      const auto reloaded = gif_test::LoadGif(bytes);
      ASSERT_FALSE(reloaded.error.has_value());
      EXPECT_EQ(AnimationTimingDifference(*reloaded.image, *original), std::nullopt);
      const auto quality = CompareAnimations(*reloaded.image, *original);
      ASSERT_TRUE(quality.has_value());
      EXPECT_EQ(quality->frames, shown_frames(*original));
      EXPECT_LE(quality->max_distance, LossyBound(level));
    }
  }
}

TEST(LossyOptimizing, LevelZeroIsTheLosslessResultByteForByte) {
  for (const TCase& c : cases()) {
    SCOPED_TRACE(c.name);
    auto image = c.make();
    OptimizeAnimation(*image, {});
    EXPECT_EQ(optimized(c, 0, 0), saved(*image));
  }
}

TEST(LossyOptimizing, NoiseSavesSmallerThanLossless) {
  EXPECT_LT(optimized(cases()[0], 80, 0).size(), optimized(cases()[0], 0, 0).size() * 9 / 10);
}

TEST(LossyOptimizing, RefusesAPassBeyondTheCeilingBeforeAnyChange) {
  auto image = cases()[1].make();
  const TBytes before = saved(*image);
  const int64_t ceiling = GIFMaximumPassPixels;
  const host::TScopeExit restore([&] { GIFMaximumPassPixels = ceiling; });
  GIFMaximumPassPixels = 40 * 12;  // one frame's worth of the two
  TGIFAnimationOptimizeSettings settings;
  settings.lossy = 80;
  EXPECT_THROW(OptimizeAnimation(*image, settings), GIFException);
  EXPECT_EQ(saved(*image), before);
}

// The colors step leaves at most N colors in use in every frame's active
// table, alone and with lossy, and keeps the frames and their timing.
TEST(ColorsSetting, LeavesAtMostTheColorsAskedInEveryActiveTable) {
  for (const TCase& c : cases()) {
    for (const auto& [colors, lossy] : {std::pair{2, 0}, std::pair{5, 0}, std::pair{16, 40}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << colors << " colors, lossy " << lossy);
      const auto original = c.make();
      TGIFAnimationOptimizeResult result;
      const auto reloaded = gif_test::LoadGif(optimized(c, lossy, colors, &result));
      ASSERT_FALSE(reloaded.error.has_value());
      EXPECT_TRUE(result.colors_reduced);
      EXPECT_EQ(AnimationTimingDifference(*reloaded.image, *original), std::nullopt);
      const TGIFImageList& frames = *reloaded.image->GetImages();
      EXPECT_EQ(shown_frames(*reloaded.image), shown_frames(*original));
      for (int32_t i = 0; i < frames.GetCount(); ++i) {
        if (frames.GetFrame(i)->GetEmpty()) continue;
        EXPECT_LE(used_colors(*frames.GetFrame(i)), colors);
      }
    }
  }
}

TEST(ColorsSetting, AnAnimationWithinTheColorsIsOptimizedAsWithoutThem) {
  for (const TCase& c : cases()) {
    SCOPED_TRACE(c.name);
    TGIFAnimationOptimizeResult result;
    EXPECT_EQ(optimized(c, 0, 256, &result), optimized(c, 0, 0));
    EXPECT_FALSE(result.colors_reduced);
  }
}

TEST(LossyBound, GrowsFromZeroAndStopsAtTheHighestLevel) {
  EXPECT_EQ(LossyBound(0), 0);
  EXPECT_EQ(LossyBound(-5), 0);
  EXPECT_GT(LossyBound(1), 0);
  for (int32_t level = 1; level <= GIFMaxLossy; ++level) EXPECT_GE(LossyBound(level), LossyBound(level - 1));
  EXPECT_EQ(LossyBound(GIFMaxLossy + 50), LossyBound(GIFMaxLossy));
}

TEST(LossyDistance, IsTheRoundedUpEuclideanDistanceAndKeepsTransparencyApart) {
  const uint8_t black[4] = {0, 0, 0, 255};
  const uint8_t near[4] = {3, 4, 0, 255};
  const uint8_t off[4] = {1, 1, 1, 255};
  const uint8_t nothing[4] = {9, 9, 9, 0};
  const uint8_t none[4] = {0, 0, 0, 0};
  EXPECT_EQ(LossyDistance(black, near), 5);
  EXPECT_EQ(LossyDistance(black, off), 2);
  EXPECT_EQ(LossyDistance(nothing, none), 0);
  EXPECT_GT(LossyDistance(black, none), 443);
}

}  // namespace
}  // namespace gif
