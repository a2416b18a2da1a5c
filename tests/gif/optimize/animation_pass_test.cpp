// The ceiling on what one full pass composes: the frames that show times the
// area, refused before anything is composed when beyond GIFMaximumPassPixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "gif/format/document.h"
#include "gif/format/exception.h"
#include "gif/format/settings.h"
#include "gif/optimize/animation_pass.h"
#include "platform/scope_exit.h"
#include "support/document_fixture.h"

namespace gif {
namespace {

using gif_test::Frame;
using gif_test::MakeDocument;

TEST(AnimationPass, APassBeyondThePixelLimitIsRefusedUpFront) {
  const int64_t saved = GIFMaximumPassPixels;
  const host::TScopeExit restore([saved] { GIFMaximumPassPixels = saved; });
  // Three 4 x 2 frames on a 4 x 2 screen, and one without pixels, which
  // shows nothing and counts nothing.
  auto image = MakeDocument(4, 2, {0xFF0000, 0x00FF00},
                            {Frame(4, 2, {0, 0, 0, 0, 1, 1, 1, 1}).Delay(5), Frame(4, 2, {1, 1, 1, 1, 0, 0, 0, 0}),
                             Frame(2, 1, {0, 1}).Delay(5), Frame(0, 0, {})});
  EXPECT_EQ(AnimationPassPixels(*image, 4, 2), 24);
  EXPECT_EQ(AnimationPassPixels(*image, 8, 4), 96);
  EXPECT_EQ(AnimationPassPixels(*image, 65535, std::numeric_limits<int32_t>::max()), 3 * 65535 * int64_t(INT32_MAX));
  EXPECT_EQ(AnimationPassPixels(*image, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()),
            std::numeric_limits<int64_t>::max());

  GIFMaximumPassPixels = 24;
  EXPECT_EQ(ComposeAnimationPass(*image).Pictures.size(), 3u);
  GIFMaximumPassPixels = 23;
  try {
    ComposeAnimationPass(*image);
    ADD_FAILURE() << "composed beyond the limit";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.GetMessageId(), sPassTooLarge);
    EXPECT_EQ(e.Message, "Animation pass exceeds the composed pixel limit");
  }
  EXPECT_THROW(CheckAnimationPassPixels(*image, 4, 2), GIFException);
  EXPECT_NO_THROW(CheckAnimationPassPixels(*image, 2, 2));
}

}  // namespace
}  // namespace gif
