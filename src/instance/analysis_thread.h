// The "tessel-analysis" thread: one per activation, running the analysis worker's loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/analysis_channels.h"
#include "core/chain.h"
#include "core/report.h"
#include "core/stop_flag.h"
#include "shared/alignment_slot.h"

namespace tessel {

inline constexpr const char* WORKER_THREAD_NAME = "tessel-analysis";

// A joinable thread. On Windows a thread of the system's own, joined by waiting on its handle:
// winpthreads' join gives the joining thread (the host's) a thread record with a duplicated thread
// handle and an event that nothing frees while that thread lives, so each load and unload of the
// library would leave both behind in the host.
class WorkerThread {
 public:
  WorkerThread() = default;
  // [main-thread] Runs `body` on a new thread; throws std::system_error when none can be made.
  explicit WorkerThread(std::function<void()> body);
  ~WorkerThread();
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  bool joinable() const;
  // [main-thread] Waits for the thread to end.
  void join();

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
  std::unique_ptr<std::function<void()>> body_;
#else
  std::thread thread_;
#endif
};

struct WorkerHandle {
  std::shared_ptr<StopFlag> stop;
  WorkerThread thread;
};

// [main-thread] Spawns the thread with copies of fs and initial_fit, sharing channels, the
// alignment slot and the report queue. The worker publishes
// its fits into the slot's `generation` only (the one initial_fit was read in), so a state load
// that writes the slot silences it. Nothing when the thread cannot be created.
std::optional<WorkerHandle> start_worker(float fs, const Fit& initial_fit, std::uint64_t generation,
                                         std::shared_ptr<AnalysisChannels> channels,
                                         std::shared_ptr<AlignmentSlot> slot, std::shared_ptr<ReportQueue> reports);

// [main-thread] Sets the stop flag and waits for the thread to end: at most the block in hand
// (with the analysis it may trigger) later. A failure that ended the thread early is ignored.
void stop_worker(WorkerHandle& worker);

}  // namespace tessel
