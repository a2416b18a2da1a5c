// Every file of the corpus that loads without error shows the same
// animation after optimizing, as a reader of the saved result sees it, with
// each phase alone and all together, and with the animation optimizer,
// which never makes it larger. Each file and option set runs in a
// lambda of its own, so that a failed ASSERT ends that case only.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "gif/format/document.h"
#include "gif/optimize/animation_optimizer.h"
#include "support/animation_pass.h"
#include "support/corpus.h"
#include "support/document_load.h"

namespace gif {
namespace {

using gif_test::TBytes;

TEST(OptimizeCorpus, EveryAnimationStaysTheSame) {
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "no corpus at " << gif_test::CorpusDir();
  // Each phase alone on the small files, where the odd cases are; all four
  // together on every file.
  const TGIFOptimizeOptions all = {ooCrop, ooMerge, ooCleanup, ooColorMap};
  const TGIFOptimizeOptions option_sets[] = {all, {ooCrop}, {ooMerge}, {ooCleanup}, {ooColorMap}};
  constexpr size_t kSmallFile = 32 * 1024;
  // Composing costs the screen's pixels for every frame.
  constexpr int64_t kMaximumScreenPixels = int64_t{1} << 22;
  int compared = 0;
  for (const std::string& name : gif_test::CorpusGifFiles()) {
    SCOPED_TRACE(name);
    const std::optional<TBytes> bytes = gif_test::ReadFileBytes(gif_test::CorpusDir() + "/" + name);
    if (!bytes) {
      ADD_FAILURE() << "unreadable";
      continue;
    }
    const gif_test::TLoadOutcome input = gif_test::LoadGif(*bytes);
    if (input.error) continue;
    const std::optional<gif::TGIFAnimationPass> before = gif_test::TryComposePass(*input.image, kMaximumScreenPixels);
    if (!before) continue;
    // A document whose pixels lie outside its color table cannot be saved;
    // its result is compared as it is in memory.
    const bool saves = gif_test::SaveGif(*input.image).has_value();
    // The result, saved and read back where the input saves, shows what the
    // input showed; OnSaved sees the saved bytes.
    const auto expect_same_animation = [&](TGIFImage& Result, const std::function<void(const TBytes&)>& OnSaved) {
      std::optional<gif::TGIFAnimationPass> after;
      if (saves) {
        std::string error;
        const std::optional<TBytes> saved = gif_test::SaveGif(Result, &error);
        ASSERT_TRUE(saved) << error;
        OnSaved(*saved);
        const gif_test::TLoadOutcome reloaded = gif_test::LoadGif(*saved);
        ASSERT_FALSE(reloaded.error) << *reloaded.error;
        after = gif_test::TryComposePass(*reloaded.image);
      } else {
        after = gif_test::TryComposePass(Result);
      }
      ASSERT_TRUE(after) << "the result cannot be composed";
      EXPECT_EQ(AnimationPassDifference(*before, *after), std::nullopt);
    };
    for (const TGIFOptimizeOptions options : option_sets)
      [&] {
        if (options != all && bytes->size() > kSmallFile) return;
        SCOPED_TRACE(int(options.Bits()));
        gif_test::TLoadOutcome work = gif_test::LoadGif(*bytes);
        work.image->Optimize(options, rmNone, dmNearest, 8);
        expect_same_animation(*work.image, [](const TBytes&) {});
      }();
    [&] {
      SCOPED_TRACE("OptimizeAnimation");
      gif_test::TLoadOutcome work = gif_test::LoadGif(*bytes);
      const TGIFAnimationOptimizeResult result = OptimizeAnimation(*work.image, {});
      expect_same_animation(*work.image, [&](const TBytes& Saved) {
        EXPECT_EQ(int64_t(Saved.size()), result.bytes_after);
        EXPECT_LE(result.bytes_after, result.bytes_before);
      });
    }();
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

}  // namespace
}  // namespace gif
