// The loop count and the disposals through the library: a disposal that
// would change a picture is refused, naming the frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "gif/edit/animation_frames.h"
#include "gif/edit/playback.h"
#include "gif/format/application_extension.h"
#include "gif/format/loop_extension.h"
#include "support/document_load.h"
#include "support/gif_builder.h"
#include "support/message_table.h"

namespace {

using namespace gif_test;

// A 2 x 1 screen: a red line, a green dot drawn over it at x 1, then a
// frame of the whole screen; a comment on the first frame, before which the
// loop extension goes.
TBytes line_and_dot() {
  return TGIFBuilder()
      .Header()
      .Screen(2, 1, 0x80)
      .ColorTable({0xFF0000, 0x00FF00})
      .Comment("first")
      .GraphicControl(0x04, 10, 0)
      .Frame(2, 1, {0, 0})
      .GraphicControl(0x04, 10, 0)
      .Image(1, 0, 1, 1)
      .Pixels({1})
      .GraphicControl(0x04, 10, 0)
      .Frame(2, 1, {1, 0})
      .Trailer()
      .Data();
}

TEST(SetDisposals, KeepsThePicturesOrNamesTheFramesItWouldChange) {
  // Frames of the whole screen show the same whatever the disposals.
  TLoadOutcome kept = LoadGif(TGIFBuilder()
                                  .Header()
                                  .Screen(2, 1, 0x80)
                                  .ColorTable({0xFF0000, 0x00FF00})
                                  .Frame(2, 1, {0, 1})
                                  .Frame(2, 1, {1, 0})
                                  .Trailer()
                                  .Data());
  const gif::TGIFShownFrames before = gif::ComposeShownFrames(*kept.image);
  gif::SetDisposals(*kept.image, gif::dmBackground);
  EXPECT_EQ(gif::ComposeShownFrames(*kept.image).pictures, before.pictures);
  for (gif::TGIFFrame* frame : gif::FramesWithImages(*kept.image))
    EXPECT_EQ(frame->GetGraphicControlExtension()->GetDisposal(), gif::dmBackground);

  TLoadOutcome refused = LoadGif(line_and_dot());
  try {
    gif::SetDisposals(*refused.image, gif::dmBackground);
    ADD_FAILURE() << "the dot over a cleared line";
  } catch (const gif::TGIFEditException& e) {
    EXPECT_EQ(e.GetMessageId(), gif::sDisposalChangesFrame);
    EXPECT_EQ(e.GetCause(), 0);
    EXPECT_EQ(e.GetFrame(), 1);
  }
}

TEST(SetLoops, OneLoopExtensionFirstOnTheFirstFrameOrNone) {
  TLoadOutcome loaded = LoadGif(line_and_dot());
  gif::TGIFImage& image = *loaded.image;
  gif::SetLoops(image, 3);
  gif::SetLoops(image, 0);
  const gif::TGIFExtensionList& first = *image.GetImages()->GetFrame(0)->GetExtensions();
  const auto* loop = dynamic_cast<const gif::TGIFAppExtNSLoop*>(first.GetExtension(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->GetLoops(), 0);
  EXPECT_EQ(gif::FirstLoopExtension(image), loop);
  int loops = 0;
  for (int32_t i = 0; i < first.GetCount(); ++i)
    loops += dynamic_cast<const gif::TGIFAppExtNSLoop*>(first.GetExtension(i)) != nullptr;
  EXPECT_EQ(loops, 1);
  gif::SetLoops(image, std::nullopt);
  EXPECT_EQ(gif::FirstLoopExtension(image), nullptr);
}

}  // namespace
