// Crop and Merge on small documents assembled in memory.
#include <gtest/gtest.h>

#include <vector>

#include "gif/format/document.h"
#include "gif/format/extension.h"
#include "gif/format/frame.h"
#include "gif/format/graphic_control_extension.h"
#include "gif/format/settings.h"
#include "support/document_fixture.h"

namespace gif {
namespace {

using gif_test::Frame;
using gif_test::MakeDocument;
using gif_test::TFrameFixture;
using host::TRect;

using TPixels = std::vector<uint8_t>;

// Returns a copy, so pixels taken before a call can still be compared after the frame has changed.
// An empty frame gives an empty vector without its data being read.
TPixels pixels_of(const TGIFFrame& Frame) {
  if (Frame.GetEmpty()) return {};
  return TPixels(Frame.GetData(), Frame.GetData() + Frame.GetDataSize());
}

// The first frame has no transparent index and the second has one but no pixels, so neither has a
// border to cut.
TEST(Crop, LeavesOpaqueAndEmptyFramesAlone) {
  auto image = MakeDocument(4, 1, {0x000000, 0xFFFFFF}, {Frame(4, 1, {0, 1, 1, 0}), Frame(0, 0, {}).Transparent(0)});
  for (TGIFFrame* frame : {image->GetImages()->GetFrame(0), image->GetImages()->GetFrame(1)}) {
    const TRect bounds = frame->GetBoundsRect();
    const TPixels pixels = pixels_of(*frame);
    frame->Crop();
    EXPECT_EQ(frame->GetBoundsRect(), bounds);
    EXPECT_EQ(pixels_of(*frame), pixels);
  }
}

TEST(Crop, CutsTransparentBordersAndKeepsPixelsInPlace) {
  // A 10 x 10 frame at (5, 5) whose visible pixels fill columns 2 to 6 of
  // rows 3 and 4.
  TPixels pixels(100, 0);
  // The visible index alternates with the column, 1 2 1 2 1 for columns 2 to 6, so a crop that is
  // off by one column would show in the pixels.
  for (int y = 3; y <= 4; ++y)
    for (int x = 2; x <= 6; ++x) pixels[size_t(y * 10 + x)] = uint8_t(1 + x % 2);
  auto image = MakeDocument(20, 20, {0x000000, 0xFF0000, 0x00FF00}, {Frame(10, 10, pixels).At(5, 5).Transparent(0)});
  TGIFFrame& frame = *image->GetImages()->GetFrame(0);
  frame.Crop();
  // Right and bottom are exclusive: 5 + 2 = 7 and 5 + 3 = 8 on the near side, 5 + 6 + 1 = 12 and 5
  // + 4 + 1 = 10 on the far side.
  EXPECT_EQ(frame.GetBoundsRect(), (TRect{7, 8, 12, 10}));
  EXPECT_EQ(pixels_of(frame), (TPixels{1, 2, 1, 2, 1, 1, 2, 1, 2, 1}));
}

// The transparent pixel lies between visible ones; only borders are cut, so it stays.
TEST(Crop, FrameWithoutTransparentBorderKeepsItsBoundsAndLosesItsBitmap) {
  auto image = MakeDocument(3, 1, {0x000000, 0xFFFFFF}, {Frame(3, 1, {1, 0, 1}).Transparent(0)});
  TGIFFrame& frame = *image->GetImages()->GetFrame(0);
  // Makes sure there is a bitmap before the crop, without which the last check would prove
  // nothing.
  ASSERT_NE(frame.GetBitmap(), nullptr);
  frame.Crop();
  EXPECT_EQ(frame.GetBoundsRect(), (TRect{0, 0, 3, 1}));
  EXPECT_EQ(pixels_of(frame), (TPixels{1, 0, 1}));
  EXPECT_FALSE(frame.GetHasBitmap());
}

// A frame with nothing to show is cleared only if it has no delay and other frames remain.
// Otherwise one transparent pixel is left to carry the frame and its delay.
TEST(Crop, FullyTransparentFrameShrinksToOnePixelOrIsCleared) {
  struct TCase {
    const char* name;
    bool several_frames;
    uint16_t delay;
    // Whether the frame ends up without pixels and extensions, rather than with one pixel.
    bool cleared;
  } cases[] = {
      {"alone, delay 0", false, 0, false},
      {"alone, delay 5", false, 5, false},
      {"among others, delay 5", true, 5, false},
      {"among others, delay 0", true, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TFrameFixture> frames = {Frame(2, 2, {3, 3, 3, 3}).At(2, 1).Transparent(3).Delay(c.delay)};
    // The extra frame only raises the frame count; Crop is not called on it.
    if (c.several_frames) frames.push_back(Frame(1, 1, {0}));
    auto image = MakeDocument(4, 4, {0, 0x111111, 0x222222, 0x333333}, frames);
    TGIFFrame& frame = *image->GetImages()->GetFrame(0);
    frame.Crop();
    if (c.cleared) {
      EXPECT_TRUE(frame.GetEmpty());
      EXPECT_EQ(frame.GetExtensions()->GetCount(), 0);
    } else {
      // The remaining pixel moves to the screen's origin instead of staying at (2, 1).
      EXPECT_EQ(frame.GetBoundsRect(), (TRect{0, 0, 1, 1}));
      // The pixel keeps index 3, the transparent one, so it still shows nothing.
      EXPECT_EQ(pixels_of(frame), TPixels{3});
      ASSERT_NE(frame.GetGraphicControlExtension(), nullptr);
      EXPECT_EQ(frame.GetGraphicControlExtension()->GetDelay(), c.delay);
    }
  }
}

// Two frames on a 3 x 1 screen: the first as given, the second opaque
// unless given a transparent index.
struct TMergeCase {
  const char* name;
  // Frame 0 of the document, the one handed to Merge to compare with.
  TFrameFixture previous;
  TFrameFixture frame;
  TPixels merged;         // the second frame's pixels afterwards
  int32_t transparent;    // its transparent index afterwards, -1 for none
  int32_t global_colors;  // entries of the global table afterwards
};

// A pixel becomes transparent when the previous frame left the same color at the same place on the
// screen. Colors are compared, not indices, and a previous frame that is disposed of leaves
// nothing to repeat.
TEST(Merge, ReplacesPixelsThatRepeatThePreviousFrame) {
  // Entries 1 and 3 are both green, so a color can repeat under another index. With four entries,
  // a new transparent one gets index 4 and makes the count 5.
  const std::vector<uint32_t> global = {0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00};
  // In the first case {0, 2, 2} over {0, 1, 2} repeats at both ends and becomes {4, 2, 4}. With
  // the local table only the first red pixel lies over red; the new entry is index 2 of that
  // table, and the global one stays at 4.
  const TMergeCase cases[] = {
      {"same table, same index", Frame(3, 1, {0, 1, 2}), Frame(3, 1, {0, 2, 2}), {4, 2, 4}, 4, 5},
      {"same color under another index", Frame(3, 1, {1, 1, 1}), Frame(3, 1, {3, 0, 3}), {4, 0, 4}, 4, 5},
      {"same color in another table",
       Frame(3, 1, {0, 1, 2}),
       Frame(3, 1, {1, 0, 1}).Local({0x000000, 0xFF0000}),
       {2, 0, 1},
       2,
       4},
      {"transparent pixels of the previous frame are not repeated",
       Frame(3, 1, {0, 0, 0}).Transparent(0),
       Frame(3, 1, {0, 0, 1}),
       {0, 0, 1},
       -1,
       4},
      {"a transparent frame keeps its index",
       Frame(3, 1, {2, 2, 2}),
       Frame(3, 1, {2, 1, 2}).Transparent(1),
       {1, 1, 1},
       1,
       4},
      {"nothing repeats: no transparency, no new entry",
       Frame(3, 1, {0, 0, 0}),
       Frame(3, 1, {1, 2, 1}),
       {1, 2, 1},
       -1,
       4},
      {"only the overlap is compared", Frame(1, 1, {0}).At(2, 0), Frame(3, 1, {0, 0, 0}), {0, 0, 4}, 4, 5},
      {"after a frame cleared to the background",
       Frame(3, 1, {0, 0, 0}).Disposal(dmBackground),
       Frame(3, 1, {0, 0, 0}),
       {0, 0, 0},
       -1,
       4},
      {"after a frame disposed to the previous picture",
       Frame(3, 1, {0, 0, 0}).Disposal(dmPrevious),
       Frame(3, 1, {0, 0, 0}),
       {0, 0, 0},
       -1,
       4},
      {"frames that do not overlap", Frame(1, 1, {0}), Frame(2, 1, {0, 0}).At(1, 0), {0, 0}, -1, 4},
  };
  // Each case builds its own document, since Merge can add an entry to the global table.
  for (const TMergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = MakeDocument(3, 1, global, {c.previous, c.frame});
    TGIFFrame& frame = *image->GetImages()->GetFrame(1);
    frame.Merge(image->GetImages()->GetFrame(0));
    EXPECT_EQ(pixels_of(frame), c.merged);
    EXPECT_EQ(frame.GetTransparent() ? frame.GetGraphicControlExtension()->GetTransparentColorIndex() : -1,
              c.transparent);
    EXPECT_EQ(image->GetColorMap()->GetCount(), c.global_colors);
  }
}

// Only the first pixel repeats color 1, so a transparent entry is appended to the frame's own
// one-color table as index 1.
TEST(Merge, NewTransparentEntryHasTheDefaultTransparentColor) {
  const TGraphicsColor saved = GIFDefaultTransparentColor;
  GIFDefaultTransparentColor = 0x123456;
  auto image = MakeDocument(2, 1, {}, {Frame(2, 1, {0, 1}).Local({1, 2}), Frame(2, 1, {0, 0}).NoControl().Local({1})});
  TGIFFrame& frame = *image->GetImages()->GetFrame(1);
  frame.Merge(image->GetImages()->GetFrame(0));
  // The setting is shared by the whole program, so it is restored before the assertions, which can
  // leave the test early.
  GIFDefaultTransparentColor = saved;
  ASSERT_EQ(frame.GetColorMap()->GetCount(), 2);
  EXPECT_EQ(frame.GetColorMap()->GetColor(1), 0x123456u);
  // The frame had no graphic control extension: it has one now.
  ASSERT_NE(frame.GetGraphicControlExtension(), nullptr);
  EXPECT_TRUE(frame.GetTransparent());
  EXPECT_EQ(pixels_of(frame), (TPixels{1, 0}));
}

// A transparent index that another frame already uses in the global table serves this frame too,
// provided its own pixels do not use it.
TEST(Merge, BorrowsTheIndexOfATransparentFrameOfTheGlobalTable) {
  auto image = MakeDocument(2, 1, {0x000000, 0xFFFFFF, 0x808080},
                            {Frame(2, 1, {0, 1}), Frame(2, 1, {0, 0}),
                             Frame(2, 1, {2, 2}).Transparent(1).Local({1, 2, 3}), Frame(2, 1, {1, 2}).Transparent(2)});
  TGIFFrame& frame = *image->GetImages()->GetFrame(1);
  frame.Merge(image->GetImages()->GetFrame(0));
  // The frame with a local table lends nothing; the last one lends 2.
  EXPECT_EQ(pixels_of(frame), (TPixels{2, 0}));
  EXPECT_EQ(frame.GetGraphicControlExtension()->GetTransparentColorIndex(), 2);
  // Borrowing adds no entry, so the count is still 3.
  EXPECT_EQ(image->GetColorMap()->GetCount(), 3);
}

TEST(Merge, DoesNotBorrowAnIndexItsOwnPixelsUse) {
  // The lender's index 2 is gray in this frame's second pixel, which would
  // turn transparent with it: a new entry is made instead.
  auto image = MakeDocument(2, 1, {0x000000, 0xFFFFFF, 0x808080},
                            {Frame(2, 1, {0, 1}), Frame(2, 1, {0, 2}), Frame(2, 1, {1, 1}).Transparent(2)});
  TGIFFrame& frame = *image->GetImages()->GetFrame(1);
  frame.Merge(image->GetImages()->GetFrame(0));
  // The first pixel repeats black and takes the new index 3; the second stays gray under index 2.
  EXPECT_EQ(pixels_of(frame), (TPixels{3, 2}));
  EXPECT_EQ(frame.GetGraphicControlExtension()->GetTransparentColorIndex(), 3);
  EXPECT_EQ(image->GetColorMap()->GetCount(), 4);
}

TEST(Merge, SharedIndexIsLookedUpOnceForARunOfMerges) {
  auto image =
      MakeDocument(2, 1, {0x000000, 0xFFFFFF}, {Frame(2, 1, {0, 1}), Frame(2, 1, {0, 0}), Frame(2, 1, {0, 1})});
  TGIFImageList& frames = *image->GetImages();
  // Starts out unknown; the first merge that needs an index fills it in for the later ones.
  TGIFGlobalTransparentIndex shared;
  // The later frame is merged first, while frame 1 still has its own pixels. In the other order
  // frame 1's first pixel would already be transparent, and frame 2 would find nothing to repeat
  // there.
  frames.GetFrame(2)->Merge(frames.GetFrame(1), &shared);
  ASSERT_TRUE(shared.known);
  EXPECT_EQ(shared.index, 2);
  frames.GetFrame(1)->Merge(frames.GetFrame(0), &shared);
  EXPECT_EQ(frames.GetFrame(1)->GetGraphicControlExtension()->GetTransparentColorIndex(), 2);
  // Both merges together added one entry to the two there were.
  EXPECT_EQ(image->GetColorMap()->GetCount(), 3);
}

// A pixel index is one byte, so a table of 256 entries cannot grow. Both pixels repeat, yet they
// stay as they are, and no unused entry is taken over.
TEST(Merge, FrameWithAFullTableIsLeftAlone) {
  std::vector<uint32_t> full(256);
  for (uint32_t i = 0; i < 256; ++i) full[i] = i;
  auto image = MakeDocument(2, 1, full, {Frame(2, 1, {7, 7}), Frame(2, 1, {7, 7})});
  TGIFFrame& frame = *image->GetImages()->GetFrame(1);
  frame.Merge(image->GetImages()->GetFrame(0));
  EXPECT_EQ(pixels_of(frame), (TPixels{7, 7}));
  EXPECT_FALSE(frame.GetTransparent());
}

TEST(Merge, TransparentIndexBehindTheTableIsReplacedByAUsableOne) {
  // The color table optimization moves a transparent index that no pixel
  // uses behind the table's end, where no pixel can be written with it.
  auto image = MakeDocument(3, 1, {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000},
                            {Frame(3, 1, {0, 1, 1}), Frame(3, 1, {0, 1, 0}).Transparent(3)});
  ASSERT_TRUE(image->GetColorMap()->Optimize());
  TGIFFrame& frame = *image->GetImages()->GetFrame(1);
  // The precondition of this test: the frame has a transparent index, but one outside the table.
  ASSERT_GE(frame.GetGraphicControlExtension()->GetTransparentColorIndex(), image->GetColorMap()->GetCount());
  // Looked up by color because optimizing the table can move its entries.
  const uint8_t black = uint8_t(image->GetColorMap()->IndexOf(0x000000));
  frame.Merge(image->GetImages()->GetFrame(0));
  const uint8_t index = frame.GetGraphicControlExtension()->GetTransparentColorIndex();
  EXPECT_LT(index, image->GetColorMap()->GetCount());
  // Black and white repeat in the first two pixels; the third is black over white and keeps its
  // color.
  EXPECT_EQ(pixels_of(frame), (TPixels{index, index, black}));
}

}  // namespace
}  // namespace gif
