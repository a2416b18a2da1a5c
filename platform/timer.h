// Timers on the host's millisecond clock (timeGetTime), which tests replace
// with a virtual clock. The message loop that fires them is the application
// object's (platform/controls/application.h); the list of live timers it
// reads is kept here, under a lock, so that timers may be made and
// destroyed on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/classes.h"

namespace host {

// A timer fires OnTimer every Interval milliseconds while it is enabled and
// has a handler. Timers fire only from the message loop (TApplication), on
// the thread that runs it; each firing restarts the count. Enabling or
// changing the interval also restarts it. A timer joins the process's list
// of live timers when it is made and leaves it when it is destroyed, on
// whatever thread; destroying one waits while the loop runs a handler.
class TTimer : public TObject {
 public:
  HOST_CLASS_NAME(TTimer)
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  uint32_t GetInterval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Enabled, a non-zero interval and a handler.
  bool Active() const { return FEnabled && FInterval != 0 && OnTimer; }

  TNotifyEvent OnTimer;

 private:
  friend void FireDueTimers();
  friend std::optional<uint32_t> NextTimerDue();
  uint32_t FInterval = 1000;
  bool FEnabled = true;
  uint32_t FStart = 0;  // clock value the count started from
};

// Fires every active timer that is due by the clock, the most overdue first
// (then in creation order), each at most once per call. The message loop's
// step (TApplication::ProcessMessages); a handler may make, stop or destroy
// timers, its own too.
void FireDueTimers();
// Milliseconds until the earliest active timer is due (0 when one is due);
// none without active timers.
std::optional<uint32_t> NextTimerDue();

// Replaces the host clock, for the object's lifetime, with a clock that
// moves only when told to; the steady clock returns afterwards. Timers
// count from the clock they were enabled on, so enable them after
// installing it.
class TVirtualClock {
 public:
  explicit TVirtualClock(uint32_t Start = 0);
  ~TVirtualClock();
  TVirtualClock(const TVirtualClock&) = delete;
  TVirtualClock& operator=(const TVirtualClock&) = delete;

  uint32_t Now() const { return FNow; }
  // Moves the clock; no timer fires.
  void Advance(uint32_t Milliseconds);
  // Moves the clock by Milliseconds, stopping at every moment a timer is
  // due to process messages there, so timers fire as they would in real
  // time. It runs the application's loop, and lives with it
  // (platform/controls/application.cpp).
  void Run(uint32_t Milliseconds);

 private:
  uint32_t FNow;
};

}  // namespace host
