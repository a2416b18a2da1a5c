// The resampler: linear light, premultiplied alpha, the threshold back to
// on-or-off transparency, and the sizes it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gif/edit/resample.h"
#include "gif/format/exception.h"
#include "support/message_table.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes in memory order
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kClear = 0;

TEST(Resample, LinearLightPremultipliedAlphaAndHalfCoverage) {
  // Black and white average to the gray of half the light, not byte 128.
  const std::vector<uint32_t> black_white = {kBlack, kWhite};
  const uint32_t gray = gif::ResamplePicture(black_white, 2, 1, 1, 1)[0];
  EXPECT_NEAR(int(gray & 0xFF), 188, 1);
  EXPECT_EQ(gray >> 24, 0xFFu);
  // A transparent pixel beside red leaves red pure at half coverage, and
  // less than half is transparent.
  const std::vector<uint32_t> edge = {kClear, kRed, kRed, kRed, kClear, kClear, kClear, kRed};
  EXPECT_EQ(gif::ResamplePicture(edge, 8, 1, 4, 1), (std::vector<uint32_t>{kRed, kRed, kClear, kRed}));
  const std::vector<uint32_t> faint = {kClear, kClear, kClear, kRed};
  EXPECT_EQ(gif::ResamplePicture(faint, 4, 1, 1, 1), (std::vector<uint32_t>{kClear}));
  // The same size is the same picture.
  EXPECT_EQ(gif::ResamplePicture(edge, 8, 1, 8, 1), edge);
}

TEST(Resample, RefusesEmptySidesAndPixelsOfAnotherSize) {
  const std::vector<uint32_t> two = {kBlack, kWhite};
  struct TCase {
    int32_t width, height, new_width, new_height;
  };
  for (const TCase& c : {TCase{2, 1, 0, 1}, TCase{2, 1, 1, 0}, TCase{0, 1, 1, 1}, TCase{2, 2, 1, 1}}) {
    try {
      gif::ResamplePicture(two, c.width, c.height, c.new_width, c.new_height);
      ADD_FAILURE() << c.width << "x" << c.height << " to " << c.new_width << "x" << c.new_height;
    } catch (const gif::GIFException& e) {
      EXPECT_EQ(e.GetMessageId(), gif::sBadDimension);
    }
  }
}

}  // namespace
