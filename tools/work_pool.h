// A fixed set of threads that run pieces of work in the order given.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tool {

// Threads threads (at least one) that take the work Run queues, oldest
// first. The threads take no signals (each signal of the process runs its
// handler on another thread). Destruction drops the work not yet started, waits for the work
// running and joins the threads; the futures of dropped work report a
// broken promise.
class TWorkPool {
 public:
  explicit TWorkPool(int32_t Threads);
  ~TWorkPool();
  TWorkPool(const TWorkPool&) = delete;
  TWorkPool& operator=(const TWorkPool&) = delete;

  // Queues Work; the future is ready when it has run, and get() rethrows
  // what it threw.
  std::future<void> Run(std::function<void()> Work);

 private:
  void Serve();
  // Drops the queued work and joins the threads.
  void Stop();

  std::mutex FLock;
  std::condition_variable FWaiting;
  std::deque<std::packaged_task<void()>> FQueue;
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

}  // namespace tool
