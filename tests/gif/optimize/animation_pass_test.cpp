// The ceiling on what one full pass composes: the frames that show times the
// area, refused before anything is composed when beyond GIFMaximumPassPixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A screen of several rows and wider than a tile of the checksum, in the
// colors red (the background), green and blue.
constexpr int32_t kWidth = 130;
constexpr int32_t kHeight = 20;

gif_test::TFrameFixture fill(int32_t Width, int32_t Height, uint8_t Index) {
  return Frame(Width, Height, std::vector<uint8_t>(size_t(Width) * size_t(Height), Index));
}

std::unique_ptr<TGIFImage> document(const std::vector<gif_test::TFrameFixture>& Frames) {
  return MakeDocument(kWidth, kHeight, {0xFF0000, 0x00FF00, 0x0000FF}, Frames);
}

// A frame disposed of to the background or to the picture before changes
// the screen beyond the next frame's rectangle: the next picture shows
// that, unlike the same frames kept, and like the pictures drawn whole.
TEST(AnimationPass, DisposalChangesThePictureBeyondTheNextFrame) {
  std::vector<uint8_t> last_row_red(size_t(kWidth) * kHeight, 1);
  std::fill(last_row_red.end() - kWidth, last_row_red.end(), uint8_t(0));
  std::vector<uint8_t> first_row_blue(size_t(kWidth) * kHeight, 0);
  std::fill(first_row_blue.begin(), first_row_blue.begin() + kWidth, uint8_t(2));
  struct TCase {
    const char* name;
    std::unique_ptr<TGIFImage> disposed, kept, whole;
    std::string difference;
  };
  TCase cases[] = {
      {"background", document({fill(kWidth, kHeight, 1).Disposal(dmBackground), fill(kWidth, 1, 2)}),
       document({fill(kWidth, kHeight, 1), fill(kWidth, 1, 2)}),
       document({fill(kWidth, kHeight, 1), Frame(kWidth, kHeight, first_row_blue)}), "picture 2 differs"},
      {"previous",
       document({fill(kWidth, kHeight, 1), fill(kWidth, kHeight, 2).Disposal(dmPrevious),
                 fill(kWidth, 1, 0).At(0, kHeight - 1)}),
       document({fill(kWidth, kHeight, 1), fill(kWidth, kHeight, 2), fill(kWidth, 1, 0).At(0, kHeight - 1)}),
       document({fill(kWidth, kHeight, 1), fill(kWidth, kHeight, 2), Frame(kWidth, kHeight, last_row_red)}),
       "picture 3 differs"},
  };
  for (TCase& c : cases) {
    const TGIFAnimationPass disposed = ComposeAnimationPass(*c.disposed);
    EXPECT_EQ(AnimationPassDifference(disposed, ComposeAnimationPass(*c.kept)), c.difference) << c.name;
    EXPECT_EQ(AnimationPassDifference(disposed, ComposeAnimationPass(*c.whole)), std::nullopt) << c.name;
  }
}

// Pictures of the same pixels in other places, or of one color in another,
// are other pictures: two frames over the whole screen make two.
TEST(AnimationPass, PicturesOfTheSamePartsElsewhereDiffer) {
  const auto halves = [](int32_t Width, int32_t Height, bool Across, uint8_t First) {
    std::vector<uint8_t> pixels(size_t(Width) * size_t(Height));
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x)
        pixels[size_t(y) * size_t(Width) + size_t(x)] =
            uint8_t((Across ? x < Width / 2 : y < Height / 2) ? First : 3 - First);
    return Frame(Width, Height, pixels);
  };
  struct TCase {
    const char* name;
    gif_test::TFrameFixture first, second;
  };
  const TCase cases[] = {
      {"the halves of a row swapped", halves(kWidth, 1, true, 1), halves(kWidth, 1, true, 2)},
      {"the halves of the rows swapped", halves(kWidth, kHeight, true, 1), halves(kWidth, kHeight, true, 2)},
      {"the top and bottom swapped", halves(kWidth, kHeight, false, 1), halves(kWidth, kHeight, false, 2)},
      {"one color for another", fill(kWidth, kHeight, 1), fill(kWidth, kHeight, 2)},
      {"one color for another on a small screen", fill(4, 1, 1), fill(4, 1, 2)},
  };
  for (const TCase& c : cases) {
    auto image = MakeDocument(c.first.width, c.first.height, {0xFF0000, 0x00FF00, 0x0000FF}, {c.first, c.second});
    EXPECT_EQ(ComposeAnimationPass(*image).Pictures.size(), 2u) << c.name;
  }
}

// A document without a frame to show is composed by the renderer, which
// shows the background color, one with a frame by the frame composer: the
// same picture checksums alike.
TEST(AnimationPass, TheRendererAndTheComposerChecksumAlike) {
  auto empty = document({});
  EXPECT_EQ(AnimationPassDifference(ComposeAnimationPass(*empty),
                                    ComposeAnimationPass(*document({fill(kWidth, kHeight, 0)}))),
            std::nullopt);
  EXPECT_EQ(AnimationPassDifference(ComposeAnimationPass(*empty),
                                    ComposeAnimationPass(*document({fill(kWidth, kHeight, 1)}))),
            "picture 1 differs");
}

}  // namespace
}  // namespace gif
