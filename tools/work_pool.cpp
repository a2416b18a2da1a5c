/*
 * Queues work under a lock and wakes one waiting thread, which takes the oldest task and runs it.
 * FLock guards the queue and the stop flag. Stopping sets the flag, wakes all threads and joins
 * them.
 */
#include "tools/work_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <utility>

#include "platform/scope_exit.h"

namespace tool {

TWorkPool::TWorkPool(int32_t Threads) {
  // The threads start with every signal blocked, and the caller's mask is
  // restored.
  sigset_t all;
  sigset_t caller;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &caller);
  const host::TScopeExit restore([&caller] { ::pthread_sigmask(SIG_SETMASK, &caller, nullptr); });
  try {
    for (int32_t i = 0; i < std::max(Threads, 1); ++i) FThreads.emplace_back([this] { Serve(); });
  } catch (...) {
    // The destructor does not run when a constructor throws, and destroying a joinable std::thread
    // ends the process, so threads already started are joined here.
    Stop();
    throw;
  }
}

TWorkPool::~TWorkPool() { Stop(); }

void TWorkPool::Stop() {
  {
    const std::lock_guard<std::mutex> lock(FLock);
    // Set under the lock, so a thread between testing the condition and sleeping cannot miss the
    // wakeup.
    FStopping = true;
    FQueue.clear();
  }
  FWaiting.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

std::future<void> TWorkPool::Run(std::function<void()> Work) {
  std::packaged_task<void()> task(std::move(Work));
  std::future<void> done = task.get_future();
  {
    const std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back(std::move(task));
  }
  FWaiting.notify_one();
  return done;
}

void TWorkPool::Serve() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(FLock);
      FWaiting.wait(lock, [this] { return FStopping || !FQueue.empty(); });
      if (FStopping) return;
      task = std::move(FQueue.front());
      FQueue.pop_front();
    }
    // Runs unlocked so other threads can queue and take work; the packaged task stores an
    // exception in its future.
    task();
  }
}

}  // namespace tool
