#include "platform/timer.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace host {

namespace {

// The live timers, in creation order, and the lock every reader and writer
// takes. It is recursive because the handlers that FireDueTimers runs under
// it make and destroy timers.
struct TTimerList {
  std::recursive_mutex lock;
  std::vector<TTimer*> timers;  // not owned
};

TTimerList& timer_list() {
  static TTimerList instance;
  return instance;
}

}  // namespace

TTimer::TTimer() : FStart(timeGetTime()) {
  TTimerList& list = timer_list();
  const std::lock_guard guard(list.lock);
  list.timers.push_back(this);
}

TTimer::~TTimer() {
  TTimerList& list = timer_list();
  const std::lock_guard guard(list.lock);
  std::erase(list.timers, this);
}

void TTimer::SetInterval(uint32_t Value) {
  const std::lock_guard guard(timer_list().lock);
  FInterval = Value;
  FStart = timeGetTime();
}

void TTimer::SetEnabled(bool Value) {
  const std::lock_guard guard(timer_list().lock);
  if (Value && !FEnabled) FStart = timeGetTime();
  FEnabled = Value;
}

void FireDueTimers() {
  TTimerList& list = timer_list();
  const std::lock_guard guard(list.lock);
  const uint32_t now = timeGetTime();
  struct TDue {
    TTimer* timer;
    uint32_t overdue;
    size_t order;
  };
  std::vector<TDue> due;
  for (size_t i = 0; i < list.timers.size(); ++i) {
    TTimer* t = list.timers[i];
    const uint32_t elapsed = now - t->FStart;
    if (t->Active() && elapsed >= t->FInterval) due.push_back({t, elapsed - t->FInterval, i});
  }
  std::stable_sort(due.begin(), due.end(), [](const TDue& A, const TDue& B) { return A.overdue > B.overdue; });
  for (const TDue& d : due) {
    // A handler may have stopped, restarted or destroyed a later timer.
    if (std::find(list.timers.begin(), list.timers.end(), d.timer) == list.timers.end() || !d.timer->Active() ||
        now - d.timer->FStart < d.timer->FInterval)
      continue;
    d.timer->FStart = now;
    // A copy, since the handler may destroy the timer that runs it.
    const TNotifyEvent handler = d.timer->OnTimer;
    handler(d.timer);
  }
}

std::optional<uint32_t> NextTimerDue() {
  TTimerList& list = timer_list();
  const std::lock_guard guard(list.lock);
  const uint32_t now = timeGetTime();
  std::optional<uint32_t> next;
  for (const TTimer* t : list.timers) {
    if (!t->Active()) continue;
    const uint32_t elapsed = now - t->FStart;
    const uint32_t left = elapsed >= t->FInterval ? 0 : t->FInterval - elapsed;
    if (!next || left < *next) next = left;
  }
  return next;
}

TVirtualClock::TVirtualClock(uint32_t Start) : FNow(Start) {
  SetClockSource([this] { return FNow; });
}

TVirtualClock::~TVirtualClock() { SetClockSource({}); }

void TVirtualClock::Advance(uint32_t Milliseconds) { FNow += Milliseconds; }

}  // namespace host
