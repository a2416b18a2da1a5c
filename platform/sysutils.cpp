/*
 * Implements the host layer's basic helpers: rectangle tests, rounded integer scaling, strict
 * number parsing, a replaceable millisecond clock and an error slot. The arithmetic widens to 64
 * bits before it checks or narrows a result. Only the clock and the error slot keep state: the
 * clock source is shared between threads under a lock, while each thread has its own error code.
 */
#include "platform/sysutils.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>

namespace host {

void Abort() { throw EAbort("Operation aborted"); }

// Inverted rectangles count as empty too.
bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
  // Computed in a local first, so Dest may be the same object as A or B. Edges that only touch do
  // not overlap: 0..10 and 10..20 give Left 10 and Right 10, which is empty.
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (IsRectEmpty(r)) {
    Dest = EmptyRect;
    return false;
  }
  Dest = r;
  return true;
}

bool EqualRect(const TRect& A, const TRect& B) { return A == B; }

int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  if (C == 0) return -1;
  const int64_t product = int64_t{A} * int64_t{B};
  const bool negative = (product < 0) != (C < 0);
  const uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
  const uint64_t divisor = C < 0 ? uint64_t(-int64_t{C}) : uint64_t(C);
  // Adding half the divisor to the magnitude rounds halves away from zero once the sign returns: 7
  // * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4.
  const uint64_t rounded = (magnitude + divisor / 2) / divisor;
  const int64_t result = negative ? -int64_t(rounded) : int64_t(rounded);
  // A result outside 32 bits also returns -1, which callers cannot tell from a true -1.
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return int32_t(result);
}

uint8_t PercentOf(int64_t Done, int64_t Total) {
  if (Total <= 0) return 0;
  const int64_t done = std::clamp<int64_t>(Done, 0, Total);
  // Half of the divisor is added before dividing: 1 of 8 gives (200 + 8) / 16 = 13, from 12.5.
  return uint8_t((done * 200 + Total) / (2 * Total));
}

int32_t StrToInt(const std::string& S) {
  const auto fail = [&]() -> int32_t { throw EConvertError("'" + S + "' is not a valid integer value"); };
  size_t i = S.find_first_not_of(' ');
  if (i == std::string::npos) return fail();
  const bool negative = S[i] == '-';
  if (S[i] == '-' || S[i] == '+') ++i;
  // Hexadecimal spans the whole 32 bits ("$FFFFFFFF" is -1); decimal stays
  // within the signed range.
  int base = 10;
  // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is not.
  uint64_t limit = negative ? uint64_t{INT32_MAX} + 1 : uint64_t{INT32_MAX};
  if (S.compare(i, 1, "$") == 0 || S.compare(i, 2, "0x") == 0 || S.compare(i, 2, "0X") == 0) {
    i += S[i] == '$' ? 1 : 2;
    base = 16;
    limit = UINT32_MAX;
  }
  // A sign or prefix without digits, such as "-" or "$", is rejected.
  if (i == S.size()) return fail();
  uint64_t value = 0;
  for (; i < S.size(); ++i) {
    const char c = S[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return fail();
    value = value * uint64_t(base) + uint64_t(digit);
    // Checking after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit arithmetic cannot overflow however long the string is.
    if (value > limit) return fail();
  }
  const uint32_t bits = uint32_t(value);
  // Negating as unsigned avoids signed overflow for the lowest integer.
  return negative ? int32_t(0u - bits) : int32_t(bits);
}

namespace {
// The clock that replaces the steady one, and the lock its readers and its
// writer take.
struct TClockSource {
  std::mutex lock;
  std::function<uint32_t()> source;
};

TClockSource& clock_source() {
  static TClockSource instance;
  return instance;
}
thread_local uint32_t last_error = 0;
}  // namespace

uint32_t timeGetTime() {
  TClockSource& clock = clock_source();
  {
    // The lock stays held while the source runs, so a source must not call timeGetTime or
    // SetClockSource itself.
    const std::lock_guard guard(clock.lock);
    if (clock.source) return clock.source();
  }
  using namespace std::chrono;
  // The count wraps after about 49.7 days; unsigned subtraction of two readings still gives the
  // right interval across one wrap.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetClockSource(std::function<uint32_t()> Source) {
  TClockSource& clock = clock_source();
  const std::lock_guard guard(clock.lock);
  clock.source = std::move(Source);
}

uint32_t GetLastError() { return last_error; }
void SetLastError(uint32_t Code) { last_error = Code; }

std::string SysErrorMessage(uint32_t Code) {
  if (Code == 0) return {};
  return std::strerror(int(Code));
}

}  // namespace host
