// Timers fired by the message loop on a virtual clock, and made and
// destroyed on many threads.
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/application.h"

namespace host {
namespace {

TEST(Timer, FiresWhenDueAndRestartsItsCount) {
  TVirtualClock clock(1000);
  TTimer timer;
  std::vector<uint32_t> fired;
  timer.OnTimer = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &timer);
    fired.push_back(clock.Now());
  };
  timer.SetInterval(100);
  EXPECT_TRUE(timer.GetEnabled());
  clock.Advance(99);
  Application().ProcessMessages();
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(Application().NextTimerDue(), 1u);
  clock.Advance(1);
  Application().ProcessMessages();
  Application().ProcessMessages();  // once per due time
  EXPECT_EQ(fired, std::vector<uint32_t>{1100});

  // Long gaps fire once: missed periods are not made up.
  clock.Advance(350);
  Application().ProcessMessages();
  EXPECT_EQ(fired.back(), 1450u);
  clock.Run(250);
  EXPECT_EQ(fired, (std::vector<uint32_t>{1100, 1450, 1550, 1650}));
}

TEST(Timer, DisabledZeroIntervalOrHandlerlessTimersDoNotFire) {
  TVirtualClock clock;
  int count = 0;
  TTimer a, b, c;
  a.SetEnabled(false);
  a.OnTimer = [&](TObject*) { ++count; };
  b.SetInterval(0);
  b.OnTimer = [&](TObject*) { ++count; };
  c.SetInterval(10);  // no handler
  EXPECT_FALSE(Application().NextTimerDue().has_value());
  clock.Run(5000);
  EXPECT_EQ(count, 0);

  a.SetInterval(30);
  a.SetEnabled(true);  // counts from now
  clock.Advance(29);
  Application().ProcessMessages();
  EXPECT_EQ(count, 0);
  clock.Advance(1);
  Application().ProcessMessages();
  EXPECT_EQ(count, 1);
}

TEST(Timer, TheMostOverdueFiresFirstAndHandlersMayDestroyTimers) {
  TVirtualClock clock;
  std::string order;
  auto late = std::make_unique<TTimer>();
  TTimer early;
  late->SetInterval(50);
  early.SetInterval(20);
  // The early timer's handler destroys the late one before its turn.
  early.OnTimer = [&](TObject*) {
    order += "early ";
    late.reset();
  };
  late->OnTimer = [&](TObject*) { order += "late "; };
  clock.Advance(60);
  Application().ProcessMessages();
  EXPECT_EQ(order, "early ");

  // A handler that destroys its own timer.
  auto self = std::make_unique<TTimer>();
  self->SetInterval(5);
  self->OnTimer = [&](TObject*) {
    self.reset();
    order += "self";
  };
  early.SetEnabled(false);
  clock.Run(10);
  EXPECT_EQ(order, "early self");
  EXPECT_EQ(self, nullptr);
}

// Threads make, start and destroy timers of their own while the loop runs
// on this one: the list of live timers stays whole, and the loop fires only
// live timers.
TEST(Timer, ThreadsMakeAndDestroyTimersWhileTheLoopRuns) {
  constexpr int kThreads = 8;
  constexpr int kTimers = 2000;
  std::atomic<int> done = 0;
  std::atomic<int> fired = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      std::vector<std::unique_ptr<TTimer>> live;
      for (int i = 0; i < kTimers; ++i) {
        live.push_back(std::make_unique<TTimer>());
        live.back()->SetInterval(0);
        live.back()->OnTimer = [&](TObject*) { ++fired; };
        live.back()->SetInterval(1 + i % 3);
        if (live.size() > 4) live.erase(live.begin() + i % 4);
      }
      live.clear();
      ++done;
    });
  while (done < kThreads) Application().ProcessMessages();
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(Application().NextTimerDue().has_value());
}

TEST(Application, RunEndsOnTerminateOrWhenNothingIsLeft) {
  TVirtualClock clock;
  Application().Run();  // no timers: returns at once
  TTimer timer;
  timer.SetInterval(1);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    clock.Advance(1);
    if (++ticks == 3) Application().Terminate();
  };
  clock.Advance(1);
  Application().Run();
  EXPECT_TRUE(Application().GetTerminated());
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(Application().GetExeName().empty());
}

}  // namespace
}  // namespace host
