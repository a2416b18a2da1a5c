// Host exceptions, rectangles, integer helpers, the millisecond clock and the
// last-error slot of the host layer.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace host {

// Root of every host and library exception; carries only a message.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Message) : Message(std::move(Message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

#define HOST_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {               \
   public:                                 \
    using Base::Base;                      \
  };

HOST_DECLARE_EXCEPTION(EConvertError, Exception)
HOST_DECLARE_EXCEPTION(EAbort, Exception)
HOST_DECLARE_EXCEPTION(EOutOfMemory, Exception)
HOST_DECLARE_EXCEPTION(EOutOfResources, Exception)
HOST_DECLARE_EXCEPTION(EListError, Exception)
HOST_DECLARE_EXCEPTION(EStringListError, Exception)
HOST_DECLARE_EXCEPTION(EStreamError, Exception)
HOST_DECLARE_EXCEPTION(EReadError, EStreamError)
HOST_DECLARE_EXCEPTION(EFOpenError, EStreamError)
HOST_DECLARE_EXCEPTION(EFCreateError, EStreamError)
HOST_DECLARE_EXCEPTION(EGraphicException, Exception)
HOST_DECLARE_EXCEPTION(EInvalidGraphic, EGraphicException)
HOST_DECLARE_EXCEPTION(EInvalidGraphicOperation, EGraphicException)
HOST_DECLARE_EXCEPTION(EInvalidOperation, Exception)
HOST_DECLARE_EXCEPTION(EInvalidCast, Exception)

#undef HOST_DECLARE_EXCEPTION

// A write that failed; ErrorCode is the system's error number when the
// system gave one (EFBIG past the file size limit, ENOSPC on a full disk),
// 0 otherwise.
class EWriteError : public EStreamError {
 public:
  explicit EWriteError(std::string Message, int ErrorCode = 0)
      : EStreamError(std::move(Message)), ErrorCode(ErrorCode) {}
  int ErrorCode;
};

// Throws EAbort: silent cancellation.
[[noreturn]] void Abort();

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are exclusive.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The empty rectangle (0, 0, 0, 0) that progress notifications carry.
inline constexpr TRect EmptyRect{};

inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) { return TRect{Left, Top, Right, Bottom}; }
inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }

// Intersection of two rectangles into Dest; false (and Dest emptied) when
// they do not overlap.
bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B);
bool EqualRect(const TRect& A, const TRect& B);
bool IsRectEmpty(const TRect& R);

// a * b / c computed exactly and rounded to the nearest integer, halves away
// from zero; -1 when c is 0.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);
// The share Done of Total in percent, rounded to the nearest integer, halves
// upward, in 64 bits: 0 to 100 (Done is clamped to 0..Total), 0 when Total
// is not above 0. For progress reports over counts and stream positions.
uint8_t PercentOf(int64_t Done, int64_t Total);

// The integer S spells in decimal, with an optional sign and leading blanks,
// or in hexadecimal after "$" or "0x". Throws EConvertError ("'S' is not a
// valid integer value") for anything else, a value beyond 32 bits
// included.
int32_t StrToInt(const std::string& S);

// Millisecond clock. Tests replace it with a virtual clock; an empty function
// restores the steady clock.
uint32_t timeGetTime();
void SetClockSource(std::function<uint32_t()> Source);

// The last error of a failed host call, and its text.
uint32_t GetLastError();
void SetLastError(uint32_t Code);
// Text of an error code; empty when the code has none.
std::string SysErrorMessage(uint32_t Code);

// The platform identifier: 2 for the NT family, which has the masked copy
// (MaskBlt). A host setting, so that tests can take the paths of hosts
// without it.
inline constexpr int VER_PLATFORM_WIN32_NT = 2;
inline int Win32Platform = VER_PLATFORM_WIN32_NT;

}  // namespace host
