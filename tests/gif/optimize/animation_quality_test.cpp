// CompareAnimations on documents of a few pixels, where the figures can be
// worked out by hand.
#include "gif/optimize/animation_quality.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gif/optimize/lossy.h"
#include "support/document_fixture.h"

namespace gif {
namespace {

using gif_test::Frame;
using gif_test::MakeDocument;

// The error is averaged over every color channel of every pixel of both frames, so the equal first
// frame halves the mean that the second would give alone.
TEST(CompareAnimations, PoolsTheSquaredErrorOverEveryFrame) {
  // Frame 1 is equal; in frame 2 one of two pixels is off by (3, 4, 0).
  auto image = MakeDocument(2, 1, {0x000000, 0x030400, 0xFFFFFF}, {Frame(2, 1, {0, 2}), Frame(2, 1, {1, 2})});
  auto reference = MakeDocument(2, 1, {0x000000, 0x030400, 0xFFFFFF}, {Frame(2, 1, {0, 2}), Frame(2, 1, {0, 2})});
  const auto quality = CompareAnimations(*image, *reference);
  ASSERT_TRUE(quality.has_value());
  EXPECT_EQ(quality->frames, 2);
  // The one wrong pixel adds 9 + 16 + 0 = 25, spread over 2 frames x 2 pixels x 3 channels = 12
  // samples.
  EXPECT_DOUBLE_EQ(quality->mse, 25.0 / 12);
  EXPECT_NEAR(quality->psnr, 10 * std::log10(255.0 * 255.0 * 12 / 25), 1e-9);
  // The largest distance belongs to a single pixel and is not averaged: the square root of 25.
  EXPECT_EQ(quality->max_distance, 5);

  // With no error the ratio divides by zero, so the psnr is expected to be infinite.
  const auto same = CompareAnimations(*reference, *reference);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->mse, 0);
  EXPECT_TRUE(std::isinf(same->psnr));
  EXPECT_EQ(same->max_distance, 0);
}

// A transparent pixel against a black one adds nothing to the mean, so only the deviation can tell
// them apart; it must exceed the bound of the highest lossy level.
TEST(CompareAnimations, TransparencyIsBlackInTheErrorAndFarInTheDeviation) {
  auto image = MakeDocument(1, 1, {0x000000, 0x111111}, {Frame(1, 1, {1}).Transparent(1)});
  auto reference = MakeDocument(1, 1, {0x000000, 0x111111}, {Frame(1, 1, {0})});
  const auto quality = CompareAnimations(*image, *reference);
  ASSERT_TRUE(quality.has_value());
  EXPECT_EQ(quality->mse, 0);
  EXPECT_GT(quality->max_distance, LossyBound(GIFMaxLossy));
}

// The result is empty rather than figures for the common part. The frame counts are tried in both
// orders; the wider screen has the same count as the first document, so its size alone decides.
TEST(CompareAnimations, AnimationsOfOtherFrameCountsOrScreensDoNotCompare) {
  auto one = MakeDocument(2, 1, {0x000000, 0xFFFFFF}, {Frame(2, 1, {0, 1})});
  auto two = MakeDocument(2, 1, {0x000000, 0xFFFFFF}, {Frame(2, 1, {0, 1}), Frame(1, 1, {1})});
  auto wider = MakeDocument(3, 1, {0x000000, 0xFFFFFF}, {Frame(3, 1, {0, 1, 1})});
  EXPECT_FALSE(CompareAnimations(*one, *two).has_value());
  EXPECT_FALSE(CompareAnimations(*two, *one).has_value());
  EXPECT_FALSE(CompareAnimations(*one, *wider).has_value());
}

}  // namespace
}  // namespace gif
