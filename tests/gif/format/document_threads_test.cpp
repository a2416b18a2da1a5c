// Separate documents on separate threads: each thread loads corpus files,
// renders every frame, saves, reloads, and hands some documents to another
// thread to free. Run under ThreadSanitizer in CI; GIFSMITH_THREAD_ROUNDS
// repeats the sweep for a longer soak.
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
#include "platform/classes.h"
#include "support/corpus.h"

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

std::vector<TSample> samples() {
  std::vector<TSample> result;
  for (const auto& name : gif_test::CorpusGifFiles()) {
    auto bytes = gif_test::ReadFileBytes(gif_test::CorpusDir() + "/" + name);
    if (bytes && bytes->size() <= kMaxFileBytes) result.push_back({name, std::move(*bytes)});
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

}  // namespace
}  // namespace gif
