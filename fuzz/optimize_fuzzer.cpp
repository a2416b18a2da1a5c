// Loads a document (within the work budget of fuzz_support.h) and optimizes
// it with the options that the input's length picks, or, for lengths that
// pick none, with the animation optimizer when the input can be composed:
// the result must save whenever the input saves, read back without error,
// and show the same animation as the input.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gif/format/document.h"
#include "gif/optimize/animation_optimizer.h"
#include "support/animation_pass.h"
#include "support/document_load.h"

namespace {

// Composing costs the screen's pixels for every frame shown, on top of the
// work budget of fuzz_support.h: inputs beyond these limits are optimized
// and saved without composing.
constexpr int64_t kMaximumScreenPixels = int64_t{1} << 16;
constexpr int64_t kMaximumComposedPixels = int64_t{1} << 20;

bool small_enough_to_compose(const gif::TGIFImage& Image) {
  const int64_t screen = int64_t(Image.GetHeader()->GetLogicalScreenDescriptor().ScreenWidth) *
                         Image.GetHeader()->GetLogicalScreenDescriptor().ScreenHeight;
  return screen <= kMaximumScreenPixels && screen * Image.GetImages()->GetCount() <= kMaximumComposedPixels;
}

// The document as the library writes it and reads it back; none when it
// cannot be saved or read back.
std::unique_ptr<gif::TGIFImage> written(gif::TGIFImage& Image) {
  const std::optional<gif_test::TBytes> saved = gif_test::SaveGif(Image);
  if (!saved) return nullptr;
  gif_test::TLoadOutcome reloaded = gif_test::LoadGif(*saved);
  if (reloaded.error) return nullptr;
  return std::move(reloaded.image);
}

}  // namespace

// The input is first written and read back, so that what the file format
// cannot hold (such as an image split from its extensions by a stray byte)
// is settled before optimizing. A document that cannot be written, or whose
// written form cannot be written again (pixels past the global table that
// only the table of an empty frame made room for), is optimized and
// compared in memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fuzz::TInputDeadline deadline;
  auto input = std::make_unique<gif::TGIFImage>();
  fuzz::LimitWork(*input);
  input->OnWarning = [](host::TObject*, gif::TGIFSeverity, const std::string&) {};
  host::TMemoryStream stream(std::vector<uint8_t>(Data, Data + Size));
  try {
    input->LoadFromStream(stream);
  } catch (const host::Exception&) {
  }
  input->OnProgress = nullptr;
  if (input->GetEmpty()) return 0;
  std::unique_ptr<gif::TGIFImage> image = written(*input);
  const bool saves = image != nullptr && gif_test::SaveGif(*image).has_value();
  if (!saves) image = std::move(input);
  const bool compose = small_enough_to_compose(*image);
  const std::optional<gif::TGIFAnimationPass> before = compose ? gif_test::TryComposePass(*image) : std::nullopt;

  gif::TGIFOptimizeOptions options;
  for (int option = gif::ooCrop; option <= gif::ooKeepMetadata; ++option)
    if ((Size >> option) & 1) options.Include(gif::TGIFOptimizeOption(option));
  if (options.Empty() && before)
    gif::OptimizeAnimation(*image, {});
  else
    image->Optimize(options, gif::rmNone, gif::dmNearest, 8);

  if (saves) {
    image = written(*image);
    FUZZ_CHECK(image != nullptr);
  }
  if (before) {
    const std::optional<gif::TGIFAnimationPass> after = gif_test::TryComposePass(*image);
    FUZZ_CHECK(after.has_value());
    FUZZ_CHECK(!gif::AnimationPassDifference(*before, *after).has_value());
  }
  return 0;
}
