// Shared by the fuzz targets: keeps allocations small through the library's
// size limits, and turns a broken invariant into abort() so the fuzzer sees it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "gif/format/settings.h"

namespace fuzz {

inline void LimitAllocations() {
  gif::GIFMaximumImagePixels = 4096 * 4096;
  gif::GIFMaximumDocumentPixels = 16 * 1024 * 1024;
}

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace fuzz
