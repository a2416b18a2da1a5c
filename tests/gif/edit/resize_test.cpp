// Resizing through the library: each frame shows its composed picture
// resampled, under one color table, and sizes past the limits are refused
// before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gif/edit/animation_frames.h"
#include "gif/edit/resample.h"
#include "gif/edit/resize.h"
#include "gif/format/exception.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/message_table.h"

namespace {

using namespace gif_test;

// A 3 x 1 transparent screen where a red and a green dot gather, then a
// blue one is drawn as a frame of the whole screen, transparent but at x 2,
// after the screen was cleared.
TBytes gathering_dots() {
  return TGIFBuilder()
      .Header()
      .Screen(3, 1, 0x81)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .GraphicControl(0x04, 10, 0)
      .Image(0, 0, 1, 1)
      .Pixels({0})
      .GraphicControl(0x08, 20, 0)
      .Image(1, 0, 1, 1)
      .Pixels({1})
      .GraphicControl(0x09, 30, 3)
      .Frame(3, 1, {3, 3, 2})
      .Trailer()
      .Data();
}

TEST(ResizeAnimation, EveryFrameShowsItsPictureResampled) {
  struct TCase {
    int32_t width, height;
  };
  for (const TCase& c : {TCase{9, 3}, TCase{2, 1}, TCase{3, 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TLoadOutcome loaded = LoadGif(gathering_dots());
    const gif::TGIFShownFrames before = gif::ComposeShownFrames(*loaded.image);
    gif::ResizeAnimation(*loaded.image, c.width, c.height);
    std::vector<gif::TRGBAPixels> expected;
    for (const gif::TRGBAPixels& picture : before.pictures)
      expected.push_back(gif::ResamplePicture(picture, 3, 1, c.width, c.height));
    const gif::TGIFShownFrames after = gif::ComposeShownFrames(*loaded.image);
    EXPECT_EQ(after.width, c.width);
    EXPECT_EQ(after.height, c.height);
    EXPECT_EQ(after.pictures, expected);
    std::vector<int32_t> delays;
    for (gif::TGIFFrame* frame : gif::FramesWithImages(*loaded.image)) {
      delays.push_back(frame->GetGraphicControlExtension()->GetDelay());
      EXPECT_EQ(frame->GetColorMap()->GetCount(), 0);
    }
    EXPECT_EQ(delays, (std::vector<int32_t>{10, 20, 30}));
    const std::optional<TBytes> saved = SaveGif(*loaded.image);
    ASSERT_TRUE(saved);
    EXPECT_EQ(gif::ComposeShownFrames(*LoadGif(*saved).image).pictures, expected);
  }
}

TEST(ResizeAnimation, AReductionWithMoreBlendsThanATableHoldsKeepsTheGlobalColors) {
  // 256 scattered colors over a 64 x 64 screen: halved, the blends are far
  // more than one table holds.
  std::vector<uint32_t> table;
  TBytes table_bytes;
  for (uint32_t i = 0; i < 256; ++i) {
    table.push_back(i << 16 | ((i * 67) & 0xFF) << 8 | ((i * 151) & 0xFF));
    table_bytes.insert(table_bytes.end(), {uint8_t(i), uint8_t(i * 67), uint8_t(i * 151)});
  }
  std::vector<uint8_t> pixels;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) pixels.push_back(uint8_t(x * 7 + y * 13 + x * y));
  TLoadOutcome loaded =
      LoadGif(TGIFBuilder().Header().Screen(64, 64, 0x87).Bytes(table_bytes).Frame(64, 64, pixels, 8).Trailer().Data());
  gif::ResizeAnimation(*loaded.image, 32, 32);
  const gif::TGIFShownFrames after = gif::ComposeShownFrames(*loaded.image);
  ASSERT_EQ(after.pictures.size(), 1u);
  for (const uint32_t pixel : after.pictures[0]) {
    const uint32_t rgb = (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
    ASSERT_NE(std::find(table.begin(), table.end(), rgb), table.end()) << std::hex << pixel;
  }
}

TEST(ResizeAnimation, FaintChangesKeepWhatShowedWithinABoundedDrift) {
  // A gray that brightens by 3 a frame beside a steady white, kept at its
  // size so that the resampled pictures are the frames' own colors.
  TGIFBuilder builder;
  builder.Header().Screen(2, 1, 0x82).ColorTable({0x646464, 0x676767, 0x6A6A6A, 0x6D6D6D, 0xFFFFFF}, 8);
  for (uint8_t i = 0; i < 4; ++i) builder.GraphicControl(0x04, 10, 0).Frame(2, 1, {i, 4}, 3);
  TLoadOutcome loaded = LoadGif(builder.Trailer().Data());
  gif::ResizeAnimation(*loaded.image, 2, 1);
  std::vector<uint8_t> shown;
  for (const gif::TRGBAPixels& picture : gif::ComposeShownFrames(*loaded.image).pictures) {
    EXPECT_EQ(picture[1], 0xFFFFFFFFu);
    shown.push_back(uint8_t(picture[0] & 0xFF));
  }
  // 103 stays at 100; 106 is 6 from the 100 drawn and shows; 109 stays at
  // 106. Counted from the frame before, every step would stay at 100.
  EXPECT_EQ(shown, (std::vector<uint8_t>{100, 100, 106, 106}));
}

TEST(ResizeAnimation, RefusesEmptySidesAndSizesPastTheLimits) {
  struct TCase {
    int32_t width, height;
    gif::TResourceString message;
  };
  for (const TCase& c :
       {TCase{0, 2, gif::sBadDimension}, TCase{4, -1, gif::sBadDimension}, TCase{65535, 65535, gif::sImageTooLarge}}) {
    TLoadOutcome loaded = LoadGif(gathering_dots());
    try {
      gif::ResizeAnimation(*loaded.image, c.width, c.height);
      ADD_FAILURE() << c.width << "x" << c.height;
    } catch (const gif::GIFException& e) {
      EXPECT_EQ(e.GetMessageId(), c.message) << c.width << "x" << c.height;
    }
    EXPECT_EQ(loaded.image->GetWidth(), 3);
  }
}

}  // namespace
