#include "tools/frame_files_on_signal.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "platform/file_save.h"

namespace tool {

namespace {

// What the signal handler reads: written before the cleanup is installed,
// and only the last frame number while it is.
char frame_prefix[PATH_MAX + 1];  // "Folder/frame_"
size_t frame_prefix_length = 0;
int32_t frame_digits = 4;
char frame_extension[8] = ".png";
std::atomic<int32_t> last_frame = -1;
// The frame files being made on other threads, and whether the cleanup has
// begun (after which none is made).
std::atomic<int32_t> creating = 0;
std::atomic<bool> cleaning = false;

// Async-signal-safe: lock-free atomics, plain stores into a buffer on the
// stack, and unlink.
void remove_frame_files() {
  cleaning = true;
  while (creating.load() > 0) {
  }
  char name[PATH_MAX + 24];
  std::memcpy(name, frame_prefix, frame_prefix_length);
  const int32_t last = last_frame.load();
  for (int32_t number = 0; number <= last; ++number) {
    char digits[16];
    int32_t count = 0;
    for (int32_t n = number; n > 0 || count < frame_digits; n /= 10) digits[count++] = char('0' + n % 10);
    size_t at = frame_prefix_length;
    while (count > 0) name[at++] = digits[--count];
    std::memcpy(name + at, frame_extension, sizeof frame_extension);
    ::unlink(name);
  }
}

}  // namespace

TFrameFilesOnSignal::TFrameFilesOnSignal(const std::filesystem::path& Folder, int32_t Digits, const char* Extension) {
  std::strncpy(frame_extension, Extension, sizeof frame_extension - 1);
  const std::string prefix = (Folder / "frame_").string();
  frame_prefix_length = prefix.size() <= PATH_MAX ? prefix.size() : 0;
  std::memcpy(frame_prefix, prefix.c_str(), frame_prefix_length);
  frame_digits = Digits;
  last_frame = -1;
  cleaning = false;
  if (frame_prefix_length > 0) host::SetSignalCleanup(remove_frame_files);
}

TFrameFilesOnSignal::~TFrameFilesOnSignal() { host::SetSignalCleanup(nullptr); }

void TFrameFilesOnSignal::Writing(int32_t Number) { last_frame = Number; }

TFrameFilesOnSignal::TCreation::TCreation() {
  ++creating;
  FAllowed = !cleaning.load();
}

TFrameFilesOnSignal::TCreation::~TCreation() { --creating; }

}  // namespace tool
