// Cropping through the library: every composed frame is the crop of the
// one before, a frame left without pixels keeps its timing, and an area off
// the screen is refused before anything changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gif/edit/animation_frames.h"
#include "gif/edit/crop.h"
#include "gif/format/exception.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/message_table.h"

namespace {

using namespace gif_test;

// A 3 x 2 screen: a frame of it all, a dot at (2, 1) and a 2 x 1 bar at
// (0, 0) that is disposed of to the background.
TBytes pieces() {
  // The packed byte 0x81 announces a global table of four colors, matching the four listed.
  // Control byte 0x04 leaves a frame in place and 0x08 clears its area, so the last frame, a dot
  // at (1, 1), is composed over a picture whose pixels (0, 0) and (1, 0) have been cleared.
  return TGIFBuilder()
      .Header()
      .Screen(3, 2, 0x81)
      .ColorTable({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
      .GraphicControl(0x04, 10, 0)
      .Frame(3, 2, {0, 0, 0, 0, 0, 0})
      .GraphicControl(0x04, 20, 0)
      .Image(2, 1, 1, 1)
      .Pixels({1})
      .GraphicControl(0x08, 30, 0)
      .Image(0, 0, 2, 1)
      .Pixels({2, 3})
      .GraphicControl(0x04, 40, 0)
      .Image(1, 1, 1, 1)
      .Pixels({3})
      .Trailer()
      .Data();
}

TEST(CropAnimation, EveryFrameShowsTheCropOfItsPicture) {
  // Right and Bottom are exclusive, so {1, 0, 3, 2} is 2 x 2. The area {2, 0, 3, 1} keeps only
  // pixel (2, 0), which the last three frames don't touch, so they end up without pixels. The last
  // area is the whole screen.
  const struct { host::TRect area; } cases[] = {{{1, 0, 3, 2}}, {{0, 1, 3, 2}}, {{2, 0, 3, 1}}, {{0, 0, 3, 2}}};
  for (const auto& c : cases) {
    const host::TRect& a = c.area;
    SCOPED_TRACE(std::to_string(a.Left) + "," + std::to_string(a.Top) + " " + std::to_string(a.Width()) + "x" +
                 std::to_string(a.Height()));
    TLoadOutcome loaded = LoadGif(pieces());
    // Composed before the crop because CropAnimation edits the image in place.
    const gif::TGIFShownFrames before = gif::ComposeShownFrames(*loaded.image);
    gif::CropAnimation(*loaded.image, a);
    const gif::TGIFShownFrames after = gif::ComposeShownFrames(*loaded.image);
    EXPECT_EQ(after.width, a.Width());
    EXPECT_EQ(after.height, a.Height());
    ASSERT_EQ(after.pictures.size(), before.pictures.size());
    for (size_t i = 0; i < before.pictures.size(); ++i) {
      gif::TRGBAPixels expected;
      // Pictures are stored row by row and 3 is the uncropped width: area {1, 0, 3, 2} picks
      // indexes 1, 2, 4 and 5.
      for (int32_t y = a.Top; y < a.Bottom; ++y)
        for (int32_t x = a.Left; x < a.Right; ++x) expected.push_back(before.pictures[i][size_t(y * 3 + x)]);
      EXPECT_EQ(after.pictures[i], expected) << "frame " << i;
    }
    // Four delays must come back even where three frames lost their pixels, so each frame has to
    // keep its graphic control extension, which is dereferenced here.
    std::vector<int32_t> delays;
    for (gif::TGIFFrame* frame : gif::FramesWithImages(*loaded.image))
      delays.push_back(frame->GetGraphicControlExtension()->GetDelay());
    EXPECT_EQ(delays, (std::vector<int32_t>{10, 20, 30, 40}));
    const std::optional<TBytes> saved = SaveGif(*loaded.image);
    ASSERT_TRUE(saved);
    EXPECT_EQ(gif::ComposeShownFrames(*LoadGif(*saved).image).pictures, after.pictures);
  }
}

TEST(CropAnimation, RefusesAnAreaOffTheScreenOrEmpty) {
  // One area per way to fail: Right 4 passes the width of 3, Bottom 3 passes the height of 2, and
  // Left equal to Right leaves no width.
  for (const host::TRect& area : {host::TRect{2, 0, 4, 1}, host::TRect{0, 1, 1, 3}, host::TRect{1, 1, 1, 2}}) {
    TLoadOutcome loaded = LoadGif(pieces());
    try {
      gif::CropAnimation(*loaded.image, area);
      ADD_FAILURE() << area.Left << "," << area.Top << "," << area.Right << "," << area.Bottom;
    } catch (const gif::GIFException& e) {
      EXPECT_EQ(e.GetMessageId(), gif::sCropOutsideScreen);
    }
    // Width 3 and the dot's left edge 2 are the values from pieces(), so a crop that shrank the
    // screen or moved frames before throwing would show here.
    EXPECT_EQ(loaded.image->GetWidth(), 3);
    EXPECT_EQ(gif::FramesWithImages(*loaded.image)[1]->GetLeft(), 2);
  }
}

}  // namespace
