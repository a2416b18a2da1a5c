// Shared by the fuzz targets: caps the work of one input far below the
// library's own limits (so that every input finishes well under a second in
// the fuzzing build and the fuzzer spends its time on new paths, not on
// big pixel buffers), a time budget for one input, for the targets that keep
// the library's own limits, and turns a broken invariant into abort() so the
// fuzzer sees it.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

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

// A target built with FUZZ_LIBRARY_LIMITS defined keeps the library's own
// limits (settings.h), which the tool loads with: LimitWork does nothing
// there, and only the time budget (TInputDeadline) bounds an input.
#ifdef FUZZ_LIBRARY_LIMITS
inline constexpr bool kLibraryLimits = true;
#else
inline constexpr bool kLibraryLimits = false;
#endif

// Sets the pixel budget through the module's limits (a frame beyond them
// fails to load as it would beyond the defaults), and ends the load of
// Image with EAbort after kFrameBudget frames, keeping those.
inline void LimitWork(gif::TGIFImage& Image) {
  if constexpr (kLibraryLimits) return;
  gif::GIFMaximumImagePixels = kImagePixelBudget;
  gif::GIFMaximumDocumentPixels = kDocumentPixelBudget;
  Image.OnProgress = [&Image, frames = 0](host::TObject* Sender, host::TProgressStage Stage, uint8_t, bool,
                                          const host::TRect&, const std::string&) mutable {
    if (Sender == Image.GetImages() && Stage == host::psRunning && ++frames >= kFrameBudget) host::Abort();
  };
}

// Wall-clock seconds one input may take before the target calls it a hang:
// GIFSMITH_FUZZ_INPUT_SECONDS when set, else kInputSeconds. Far more than an
// input at the library's limits needs in the fuzzing build, and less than
// libFuzzer's own -timeout in run-fuzzers.sh, so the fuzzer reports the hang
// with the message below and the stack of the work. The corpus replay of
// CTest allows more (fuzz/CMakeLists.txt), as its sanitizer build is slower.
inline constexpr int kInputSeconds = 5;

inline int input_seconds() {
  const char* text = std::getenv("GIFSMITH_FUZZ_INPUT_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : kInputSeconds;
}

// While one lives, a timer runs for input_seconds(); when it ends first, the
// thread that armed it writes which budget ran out and aborts, so libFuzzer
// prints its stack and keeps the input, and the corpus replay fails. One at
// a time, on the thread that runs the input.
class TInputDeadline {
 public:
  TInputDeadline() {
    static const TTimer timer;
    FTimer = &timer;
    FWorker = pthread_self();
    timer.Set(timer.Seconds());
  }
  ~TInputDeadline() { FTimer->Set(0); }
  TInputDeadline(const TInputDeadline&) = delete;
  TInputDeadline& operator=(const TInputDeadline&) = delete;

 private:
  // A process-wide timer whose signal reaches the thread that runs inputs.
  class TTimer {
   public:
    TTimer() : FSeconds(input_seconds()) {
      FMessageLength = size_t(std::snprintf(FMessage, sizeof FMessage,
                                            "fuzz: the input ran past %d seconds: a hang, or work out of all "
                                            "proportion to the input\n",
                                            FSeconds));
      struct sigaction action {};
      action.sa_handler = &TInputDeadline::OnExpired;
      sigemptyset(&action.sa_mask);
      sigaction(Signal(), &action, nullptr);
      sigevent event{};
      event.sigev_notify = SIGEV_SIGNAL;
      event.sigev_signo = Signal();
      if (timer_create(CLOCK_MONOTONIC, &event, &FId) != 0) {
        std::perror("fuzz: timer_create");
        std::abort();
      }
    }
    ~TTimer() { timer_delete(FId); }
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    int Seconds() const { return FSeconds; }
    // Runs the timer for Duration seconds; 0 stops it.
    void Set(int Duration) const {
      itimerspec when{};
      when.it_value.tv_sec = Duration;
      timer_settime(FId, 0, &when, nullptr);
    }

   private:
    int FSeconds;
    timer_t FId{};
  };

  static int Signal() { return SIGRTMIN + 1; }

  // The process-directed signal may land on another thread (libFuzzer's
  // memory watch): it is passed on to the one running the input.
  static void OnExpired(int) {
    if (!pthread_equal(pthread_self(), FWorker)) {
      pthread_kill(FWorker, Signal());
      return;
    }
    const ssize_t written = write(STDERR_FILENO, FMessage, FMessageLength);
    static_cast<void>(written);
    std::abort();
  }

  inline static pthread_t FWorker{};
  inline static char FMessage[128]{};
  inline static size_t FMessageLength = 0;
  const TTimer* FTimer;
};

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

}  // namespace fuzz
