// Separate documents on separate threads: each thread loads corpus files,
// renders every frame, saves, reloads, and hands some documents to another
// thread to free; or composes animation passes, optimizes, imports host
// bitmaps with every color reduction and dither, and saves to files. Run
// under ThreadSanitizer in CI; GIFSMITH_THREAD_ROUNDS repeats the sweeps for
// a longer soak.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gif/format/document.h"
#include "platform/bitmap.h"
#include "platform/classes.h"
#include "support/animation_pass.h"
#include "support/corpus.h"
#include "support/rgb_bitmap.h"
#include "support/temp_folder.h"

namespace gif {
namespace {

constexpr int kThreads = 8;
constexpr size_t kMaxFileBytes = 64 * 1024;

int rounds() {
  const char* text = std::getenv("GIFSMITH_THREAD_ROUNDS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 1;
}

struct TSample {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<TSample> samples(size_t MaxFileBytes = kMaxFileBytes) {
  std::vector<TSample> result;
  for (const auto& name : gif_test::CorpusGifFiles()) {
    auto bytes = gif_test::ReadFileBytes(gif_test::CorpusDir() + "/" + name);
    if (bytes && bytes->size() <= MaxFileBytes) result.push_back({name, std::move(*bytes)});
  }
  return result;
}

std::unique_ptr<TGIFImage> load(const std::vector<uint8_t>& Bytes) {
  auto image = std::make_unique<TGIFImage>();
  image->OnWarning = [](host::TObject*, TGIFSeverity, const std::string&) {};
  host::TMemoryStream stream(Bytes);
  try {
    image->LoadFromStream(stream);
  } catch (const host::Exception&) {
    // A broken file keeps what it loaded; that part is exercised as well.
  }
  return image;
}

// Renders every frame, exactly or dithered; a frame without colors has
// nothing to render with and throws, as it does on one thread.
void render(TGIFImage& Image, bool Dithered) {
  Image.FDithering = Dithered ? gdEnabled : gdDisabled;
  for (int32_t i = 0; i < Image.GetImages()->GetCount(); ++i) {
    try {
      Image.GetImages()->GetFrame(i)->GetBitmap();
      Image.GetImages()->GetFrame(i)->HasMask();
    } catch (const host::Exception&) {
    }
  }
}

TEST(DocumentThreads, SeparateDocumentsLoadRenderSaveAndFreeInParallel) {
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "corpus not found at " << gif_test::CorpusDir();
  const std::vector<TSample> files = samples();
  ASSERT_FALSE(files.empty());

  // Documents one thread made and another frees.
  std::mutex handed_lock;
  std::vector<std::unique_ptr<TGIFImage>> handed;
  std::atomic<int> failures = 0;
  std::mutex failure_lock;
  std::string first_failure;

  auto work = [&](int Thread) {
    for (int round = 0; round < rounds(); ++round) {
      for (size_t i = size_t(Thread); i < files.size(); i += kThreads) {
        auto image = load(files[i].bytes);
        render(*image, (i + size_t(round)) % 2 == 1);
        host::TMemoryStream saved;
        try {
          image->SaveToStream(saved);
        } catch (const host::Exception&) {
          continue;  // pixels outside their color table cannot be written
        }
        auto reloaded = load(saved.Bytes());
        render(*reloaded, false);
        if (reloaded->GetImages()->GetCount() > image->GetImages()->GetCount()) {
          ++failures;
          const std::lock_guard guard(failure_lock);
          if (first_failure.empty()) first_failure = files[i].name;
        }
        const std::lock_guard guard(handed_lock);
        handed.push_back(std::move(image));
        // Free a document that another Thread may have made.
        if (handed.size() > 4) handed.erase(handed.begin());
      }
    }
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0) << "first: " << first_failure;
}

// The small files of the corpus, for the sweeps whose steps are slow.
constexpr size_t kSmallFileBytes = 4 * 1024;
constexpr size_t kSpreadFiles = 64;
constexpr int32_t kImportSide = 12;

// A bitmap of many colors for the imports to reduce.
std::unique_ptr<host::TBitmap> import_source() {
  std::vector<gif_test::TRgb> pixels;
  for (int32_t y = 0; y < kImportSide; ++y)
    for (int32_t x = 0; x < kImportSide; ++x)
      pixels.push_back({uint8_t(x * 21), uint8_t(y * 21), uint8_t((x + y) * 10)});
  return gif_test::MakeBitmap(kImportSide, kImportSide, pixels);
}

// Every color reduction with every dither, each added as a frame.
void import_every_reduction(TGIFImage& Image, host::TBitmap& Source) {
  for (const TColorReduction reduction : {rmNone, rmWindows20, rmWindows256, rmWindowsGray, rmMonochrome, rmGrayScale,
                                          rmNetscape, rmQuantize, rmQuantizeWindows, rmPalette})
    for (const TDitherMode dither :
         {dmNearest, dmFloydSteinberg, dmStucki, dmSierra, dmJaJuNi, dmSteveArche, dmBurkes}) {
      Image.FColorReduction = reduction;
      Image.FDitherMode = dither;
      Image.FReductionBits = 4;
      try {
        Image.Add(&Source);
      } catch (const host::Exception&) {
        // A reduction this source cannot take fails as it does on one thread.
      }
    }
}

// The animation pass before and after optimizing is the same, on every
// thread; the imports and their saves (to files, beside each other) run at
// the same time.
TEST(DocumentThreads, SeparateDocumentsComposeOptimizeImportAndSaveInParallel) {
  if (!gif_test::HaveCorpus()) GTEST_SKIP() << "corpus not found at " << gif_test::CorpusDir();
  // A spread of the small files, enough to keep every thread busy.
  std::vector<TSample> small = samples(kSmallFileBytes);
  std::vector<TSample> files;
  for (size_t i = 0; i < small.size(); i += std::max<size_t>(1, small.size() / kSpreadFiles))
    files.push_back(std::move(small[i]));
  ASSERT_FALSE(files.empty());
  const gif_test::TTempFolder folder;
  std::atomic<int> failures = 0;
  std::mutex failure_lock;
  std::string first_failure;
  auto fail = [&](const std::string& What) {
    ++failures;
    const std::lock_guard guard(failure_lock);
    if (first_failure.empty()) first_failure = What;
  };

  auto work = [&](int Thread) {
    const std::unique_ptr<host::TBitmap> source = import_source();
    const std::string file = folder.File("thread" + std::to_string(Thread) + ".gif");
    for (int round = 0; round < rounds(); ++round) {
      for (size_t i = size_t(Thread); i < files.size(); i += kThreads) {
        auto image = load(files[i].bytes);
        const std::optional<TGIFAnimationPass> before = gif_test::TryComposePass(*image);
        image->Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap}, rmNone, dmNearest, 8);
        const std::optional<TGIFAnimationPass> after = gif_test::TryComposePass(*image);
        if (before && (!after || AnimationPassDifference(*before, *after))) fail(files[i].name + ": optimized");
        host::TMemoryStream saved;
        try {
          image->SaveToStream(saved);
        } catch (const host::Exception&) {
          // As on one thread: a document the writer refuses.
        }
      }
      TGIFImage imported;
      imported.OnWarning = [](host::TObject*, TGIFSeverity, const std::string&) {};
      import_every_reduction(imported, *source);
      if (imported.GetImages()->GetCount() == 0) fail("no import succeeded");
      imported.SaveToFile(file);
    }
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0) << "first: " << first_failure;
  EXPECT_EQ(folder.Entries().size(), size_t(kThreads));  // no temporary file left
}

}  // namespace
}  // namespace gif
