// Picking, dropping, reversing and appending frames through the library:
// each result shows the input's pictures it picked, saves and loads again,
// and keeps the loop count once.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gif/edit/animation_frames.h"
#include "gif/edit/frame_selection.h"
#include "gif/format/application_extension.h"
#include "gif/format/exception.h"
#include "gif/format/loop_extension.h"
#include "support/animation_fixtures.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/message_table.h"

namespace {

using namespace gif_test;

// Lists the delays in frame order. Each frame with an image must carry a graphic control
// extension, since the pointer is used unchecked.
std::vector<int32_t> delays_of(gif::TGIFImage& Image) {
  std::vector<int32_t> delays;
  for (gif::TGIFFrame* frame : gif::FramesWithImages(Image))
    delays.push_back(frame->GetGraphicControlExtension()->GetDelay());
  return delays;
}

// Walks the extension list of every frame and adds one for each entry that casts to the loop type;
// other extensions cast to null and add nothing. A loop extension present in two frames counts as
// two, which is how a duplicate shows up.
int loop_extensions(const gif::TGIFImage& Image) {
  int count = 0;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) {
    const gif::TGIFExtensionList& list = *Image.GetImages()->GetFrame(i)->GetExtensions();
    for (int32_t j = 0; j < list.GetCount(); ++j)
      count += dynamic_cast<const gif::TGIFAppExtNSLoop*>(list.GetExtension(j)) != nullptr;
  }
  return count;
}

TEST(FrameSelection, ResultsShowThePicturesTheyPick) {
  // This copy is never edited: its pictures are the reference for all cases, while each case
  // changes a freshly loaded document of its own.
  TLoadOutcome input = LoadGif(DotStrip());
  const gif::TGIFShownFrames before = gif::ComposeShownFrames(*input.image);
  ASSERT_EQ(before.pictures.size(), 4u);
  const std::vector<int32_t> repeated = {2, 0, 0};
  // Out of order and with 1 named twice, yet only frames 0 and 1 go. Treating the repeat as
  // another deletion would take a third frame, where 2 and 3 must remain.
  const std::vector<int32_t> dropped = {1, 0, 1};
  struct TCase {
    const char* name;
    std::function<void(gif::TGIFImage&)> edit;
    std::vector<int> frames;  // of the input, in the result's order
  };
  const TCase cases[] = {
      {"reordered and repeated", [&](gif::TGIFImage& I) { gif::SelectFrames(I, repeated); }, {2, 0, 0}},
      {"the line and a dot drawn over it dropped", [&](gif::TGIFImage& I) { gif::DeleteFrames(I, dropped); }, {2, 3}},
      {"reversed", [](gif::TGIFImage& I) { gif::ReverseFrames(I); }, {3, 2, 1, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLoadOutcome loaded = LoadGif(DotStrip());
    gif::TGIFImage& image = *loaded.image;
    c.edit(image);
    std::vector<gif::TRGBAPixels> expected;
    std::vector<int32_t> delays;
    // Input frame i has a delay of 10 * (i + 1), so the picks {2, 0, 0} must give 30, 10, 10. A
    // delay therefore has to travel with its picture instead of staying at its position.
    for (const int i : c.frames) {
      expected.push_back(before.pictures[size_t(i)]);
      delays.push_back(10 * (i + 1));
    }
    EXPECT_EQ(gif::ComposeShownFrames(image).pictures, expected);
    EXPECT_EQ(delays_of(image), delays);
    // Fatal on null because the next line reads the loop count through this pointer.
    ASSERT_NE(gif::FirstLoopExtension(image), nullptr);
    EXPECT_EQ(gif::FirstLoopExtension(image)->GetLoops(), 5);
    EXPECT_EQ(loop_extensions(image), 1);
    // The document saves as it is and loads to the same animation.
    const std::optional<TBytes> saved = SaveGif(image);
    ASSERT_TRUE(saved);
    TLoadOutcome again = LoadGif(*saved);
    // Stops on a load error, printing it, before the reloaded image is dereferenced.
    ASSERT_FALSE(again.error) << *again.error;
    EXPECT_EQ(gif::ComposeShownFrames(*again.image).pictures, expected);
  }
}

TEST(FrameSelection, AppendedFramesKeepTheirColorsOnAWiderScreen) {
  TLoadOutcome loaded = LoadGif(DotStrip());
  // A 2 x 2 document with a two-color table of its own, where index 0 is black and 1 is blue. The
  // indexes would show other colors if they were read through a different table.
  TLoadOutcome other = LoadGif(TGIFBuilder()
                                   .Header()
                                   .Screen(2, 2, 0x80)
                                   .ColorTable({0x000000, 0x0000FF})
                                   .GraphicControl(0x00, 5, 0)
                                   .Frame(2, 2, {0, 1, 1, 0})
                                   .Trailer()
                                   .Data());
  gif::AppendFrames(*loaded.image, *other.image);
  const gif::TGIFShownFrames shown = gif::ComposeShownFrames(*loaded.image);
  // The result takes the larger size in each direction: width 4 from the strip and height 2 from
  // the appended document.
  EXPECT_EQ(shown.width, 4);
  EXPECT_EQ(shown.height, 2);
  ASSERT_EQ(shown.pictures.size(), 5u);
  // Composed pixels hold alpha in the top byte and red in the lowest, so table color 0x0000FF
  // becomes 0xFFFF0000. A clear pixel is zero throughout.
  const uint32_t black = 0xFF000000u, blue = 0xFFFF0000u, clear = 0;
  // Two rows of four: the appended 2 x 2 picture sits in the top left corner, and columns 2 and 3
  // are clear, with nothing left over from the strip's last picture.
  EXPECT_EQ(shown.pictures[4], (gif::TRGBAPixels{black, blue, clear, clear, blue, black, clear, clear}));
  EXPECT_EQ(delays_of(*loaded.image), (std::vector<int32_t>{10, 20, 30, 40, 5}));
}

TEST(FrameSelection, RefusesFramesPastTheLastAndAnEmptyResult) {
  TLoadOutcome loaded = LoadGif(DotStrip());
  // The valid index 0 comes first and 4 is one past the last frame, so the refusal must also leave
  // the document with its four pictures.
  const std::vector<int32_t> past = {0, 4};
  EXPECT_THROW(gif::SelectFrames(*loaded.image, past), host::EListError);
  EXPECT_EQ(gif::ComposeShownFrames(*loaded.image).pictures.size(), 4u);
  // A screen too small for the picked picture.
  const gif::TGIFShownFrames shown = gif::ComposeShownFrames(*loaded.image);
  // A pick names a source image, its composed pictures and a frame index. Here the source is also
  // the image being rearranged.
  const gif::TGIFFramePick pick[] = {{loaded.image.get(), &shown, 0}};
  try {
    gif::ArrangeFrames(*loaded.image, pick, 3, 1);
    ADD_FAILURE() << "a 4 x 1 picture on a 3 x 1 screen";
  } catch (const gif::GIFException& e) {
    EXPECT_EQ(e.GetMessageId(), gif::sBadDimension);
  }
  // Compares the pictures themselves, not just their number, to show that the refused arrangement
  // changed nothing.
  EXPECT_EQ(gif::ComposeShownFrames(*loaded.image).pictures, shown.pictures);
  // Names each of the four frames once, so nothing would remain; this is refused with a message of
  // its own, unlike the list error for a bad index.
  const std::vector<int32_t> all = {3, 2, 1, 0};
  try {
    gif::DeleteFrames(*loaded.image, all);
    ADD_FAILURE() << "every frame dropped";
  } catch (const gif::GIFException& e) {
    EXPECT_EQ(e.GetMessageId(), gif::sNoFrameLeft);
  }
}

}  // namespace
