#include "platform/sysutils.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace host {

void Abort() { throw EAbort("Operation aborted"); }

bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (IsRectEmpty(r)) {
    Dest = EmptyRect;
    return false;
  }
  Dest = r;
  return true;
}

bool EqualRect(const TRect& A, const TRect& B) { return A == B; }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * int64_t{b};
  const bool negative = (product < 0) != (c < 0);
  const uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
  const uint64_t divisor = c < 0 ? uint64_t(-int64_t{c}) : uint64_t(c);
  const uint64_t rounded = (magnitude + divisor / 2) / divisor;
  const int64_t result = negative ? -int64_t(rounded) : int64_t(rounded);
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return int32_t(result);
}

namespace {
std::function<uint32_t()>& clock_source() {
  static std::function<uint32_t()> source;
  return source;
}
thread_local uint32_t last_error = 0;
}  // namespace

uint32_t timeGetTime() {
  if (auto& source = clock_source()) return source();
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetClockSource(std::function<uint32_t()> source) { clock_source() = std::move(source); }

uint32_t GetLastError() { return last_error; }
void SetLastError(uint32_t code) { last_error = code; }

std::string SysErrorMessage(uint32_t code) {
  if (code == 0) return {};
  return std::strerror(int(code));
}

}  // namespace host
