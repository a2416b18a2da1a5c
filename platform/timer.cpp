#include "platform/timer.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

namespace host {

namespace {

// The live timers, in creation order.
std::vector<TTimer*>& timers() {
  static std::vector<TTimer*> list;
  return list;
}

bool alive(const TTimer* timer) {
  const auto& list = timers();
  return std::find(list.begin(), list.end(), timer) != list.end();
}

}  // namespace

TTimer::TTimer() : FStart(timeGetTime()) { timers().push_back(this); }

TTimer::~TTimer() { std::erase(timers(), this); }

void TTimer::SetInterval(uint32_t Value) {
  FInterval = Value;
  FStart = timeGetTime();
}

void TTimer::SetEnabled(bool Value) {
  if (Value && !FEnabled) FStart = timeGetTime();
  FEnabled = Value;
}

void TApplication::ProcessMessages() {
  const uint32_t now = timeGetTime();
  struct Due {
    TTimer* timer;
    uint32_t overdue;
    size_t order;
  };
  std::vector<Due> due;
  const auto& list = timers();
  for (size_t i = 0; i < list.size(); ++i) {
    TTimer* t = list[i];
    const uint32_t elapsed = now - t->FStart;
    if (t->Active() && elapsed >= t->FInterval) due.push_back({t, elapsed - t->FInterval, i});
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.overdue > b.overdue; });
  for (const Due& d : due) {
    // A handler may have stopped, restarted or destroyed a later timer.
    if (!alive(d.timer) || !d.timer->Active() || now - d.timer->FStart < d.timer->FInterval) continue;
    d.timer->FStart = now;
    // A copy, since the handler may destroy the timer that runs it.
    const TNotifyEvent handler = d.timer->OnTimer;
    handler(d.timer);
  }
}

std::optional<uint32_t> TApplication::NextTimerDue() const {
  const uint32_t now = timeGetTime();
  std::optional<uint32_t> next;
  for (const TTimer* t : timers()) {
    if (!t->Active()) continue;
    const uint32_t elapsed = now - t->FStart;
    const uint32_t left = elapsed >= t->FInterval ? 0 : t->FInterval - elapsed;
    if (!next || left < *next) next = left;
  }
  return next;
}

void TApplication::HandleMessage() {
  const std::optional<uint32_t> wait = NextTimerDue();
  if (!wait) return;
  if (*wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(*wait));
  ProcessMessages();
}

void TApplication::Run() {
  while (!FTerminated && NextTimerDue()) HandleMessage();
}

std::string TApplication::GetExeName() const {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

TApplication& Application() {
  static TApplication instance;
  return instance;
}

TVirtualClock::TVirtualClock(uint32_t Start) : FNow(Start) {
  SetClockSource([this] { return FNow; });
}

TVirtualClock::~TVirtualClock() { SetClockSource({}); }

void TVirtualClock::Advance(uint32_t Milliseconds) { FNow += Milliseconds; }

void TVirtualClock::Run(uint32_t Milliseconds) {
  uint32_t left = Milliseconds;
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
