#include "platform/timer.h"

#include <algorithm>

namespace host {

TTimer::TTimer() : FStart(timeGetTime()) { Application().FTimers.push_back(this); }

TTimer::~TTimer() { std::erase(Application().FTimers, this); }

void TTimer::SetInterval(uint32_t Value) {
  FInterval = Value;
  FStart = timeGetTime();
}

void TTimer::SetEnabled(bool Value) {
  if (Value && !FEnabled) FStart = timeGetTime();
  FEnabled = Value;
}

TVirtualClock::TVirtualClock(uint32_t Start) : FNow(Start) {
  SetClockSource([this] { return FNow; });
}

TVirtualClock::~TVirtualClock() { SetClockSource({}); }

void TVirtualClock::Advance(uint32_t Milliseconds) { FNow += Milliseconds; }

void TVirtualClock::Run(uint32_t Milliseconds) {
  uint32_t left = Milliseconds;
  // Repaints asked for outside the loop (by a click, say) happen now, so an
  // animation they start counts from this moment.
  if (Application().GetPaintPending()) Application().ProcessMessages();
  for (;;) {
    const std::optional<uint32_t> next = Application().NextTimerDue();
    if (!next || *next > left) break;
    FNow += *next;
    left -= *next;
    Application().ProcessMessages();
  }
  FNow += left;
}

}  // namespace host
