// The worker's stop flag: an atomic bool the worker reads before every block, and a sleep that
// ends early when the flag is set, so stopping an idle worker does not wait out its nap.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tessel {

class StopFlag {
 public:
  // [main-thread] Sets the flag and wakes a sleeping worker. Never called on the audio thread.
  void request() {
    {
      std::lock_guard lock(mutex_);
      stop_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
  }
  // [any-thread]
  bool requested() const { return stop_.load(std::memory_order_acquire); }
  // [worker] Sleeps for duration or until the flag is set.
  void sleep_for(std::chrono::microseconds duration) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, duration, [this] { return requested(); });
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace tessel
