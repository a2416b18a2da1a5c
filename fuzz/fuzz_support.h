// Shared by the fuzz targets: caps the work of one input far below the
// library's own limits (so that every input finishes well under a second in
// the fuzzing build and the fuzzer spends its time on new paths, not on
// big pixel buffers), and turns a broken invariant into abort() so the
// fuzzer sees it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "gif/format/document.h"
#include "gif/format/settings.h"

namespace fuzz {

// Pixels of one frame and of a whole document, and frames loaded.
inline constexpr int64_t kImagePixelBudget = int64_t{1} << 14;
inline constexpr int64_t kDocumentPixelBudget = int64_t{1} << 15;
inline constexpr int kFrameBudget = 16;

// Sets the pixel budget through the module's limits (a frame beyond them
// fails to load as it would beyond the defaults), and ends the load of
// Image with EAbort after kFrameBudget frames, keeping those.
inline void LimitWork(gif::TGIFImage& Image) {
  gif::GIFMaximumImagePixels = kImagePixelBudget;
  gif::GIFMaximumDocumentPixels = kDocumentPixelBudget;
  Image.OnProgress = [&Image, frames = 0](host::TObject* Sender, host::TProgressStage Stage, uint8_t, bool,
                                          const host::TRect&, const std::string&) mutable {
    if (Sender == Image.GetImages() && Stage == host::psRunning && ++frames >= kFrameBudget) host::Abort();
  };
}

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace fuzz
