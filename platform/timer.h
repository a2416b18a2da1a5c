// Timers on the host's millisecond clock (timeGetTime), which tests replace
// with a virtual clock. The message loop that fires them is the application
// object's (platform/controls/application.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/classes.h"
#include "platform/controls/application.h"

namespace host {

// A timer fires OnTimer every Interval milliseconds while it is enabled and
// has a handler. Timers fire only from the message loop (TApplication), on
// the thread that runs it; each firing restarts the count. Enabling or
// changing the interval also restarts it.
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
  friend class TApplication;
  uint32_t FInterval = 1000;
  bool FEnabled = true;
  uint32_t FStart = 0;  // clock value the count started from
};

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
  // time.
  void Run(uint32_t Milliseconds);

 private:
  uint32_t FNow;
};

}  // namespace host
