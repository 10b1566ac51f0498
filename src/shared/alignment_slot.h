// The alignment held for the instance: written by the worker and by state loading, read by
// initialize and state saving.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "core/chain.h"
#include "shared/shared_mutex.h"

namespace tessel {

// The alignment last published by the worker or loaded from a project. Every write from the main
// thread starts a new generation, and a worker publishes only into the generation it was started
// in: once a state load has written the slot, the worker it is about to replace can no longer
// overwrite the restored alignment, whatever it finishes afterwards.
class AlignmentSlot {
 public:
  struct Held {
    Fit fit;
    std::uint64_t generation = 0;
  };
  // [any-thread] Copies under the read lock, so a save never sees a half-written fit.
  Fit read() const { return read_held().fit; }
  // [main-thread] The fit and the generation a worker started from it publishes into.
  Held read_held() const {
    std::shared_lock lock(mutex_);
    return {fit_, generation_.load(std::memory_order_relaxed)};
  }
  // [any-thread] The current generation, readable even when the lock cannot be taken.
  std::uint64_t generation() const { return generation_.load(std::memory_order_relaxed); }
  // [main-thread] Stores fit and starts a new generation: from now on the slot refuses what
  // workers started before publish. Never called from the audio thread.
  void write(const Fit& fit) {
    std::unique_lock lock(mutex_);
    fit_ = fit;
    generation_.fetch_add(1, std::memory_order_relaxed);
  }
  // [worker] Stores fit when no write has come since `generation` was read; false, and nothing
  // stored, when one has (the fit is then no longer the alignment in use).
  bool publish(const Fit& fit, std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    if (generation_.load(std::memory_order_relaxed) != generation) return false;
    fit_ = fit;
    return true;
  }

 private:
  mutable SharedMutex mutex_;
  Fit fit_{};
  std::atomic<std::uint64_t> generation_{0};  // changed only under the write lock
};

}  // namespace tessel
