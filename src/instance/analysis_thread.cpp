/*
 * Runs the analysis on a thread of its own and ends it by request and join. start_worker() packs
 * its inputs into a body that copies or shares what it uses, so the thread needs nothing from the
 * caller's stack; fits leave through the slot, reports through the queue. WorkerThread gives a raw
 * Windows handle and std::thread the same joining behaviour. stop_worker() sets the shared flag
 * before it joins, or the join would wait on a loop that was not told to stop.
 */
#include "instance/analysis_thread.h"

#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#endif

#include "core/analysis_worker.h"
#include "instance/thread_name.h"

namespace tessel {

#if defined(_WIN32)

namespace {

unsigned __stdcall run_body(void* body) {
  (*static_cast<std::function<void()>*>(body))();
  return 0;
}

}  // namespace

// The body sits on the heap so that the address given to the thread stays valid when the
// WorkerThread is moved.
WorkerThread::WorkerThread(std::function<void()> body)
    : body_(std::make_unique<std::function<void()>>(std::move(body))) {
  // _beginthreadex rather than CreateThread: the C runtime's per-thread data is set up and freed.
  handle_ = reinterpret_cast<void*>(_beginthreadex(nullptr, 0, &run_body, body_.get(), 0, nullptr));
  if (!handle_) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

WorkerThread::~WorkerThread() {
  // A thread still running when its handle goes would outlive its body: it is joined first.
  join();
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), body_(std::move(other.body_)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    // The thread held so far may still be running the body about to be replaced, so it is joined
    // first.
    join();
    handle_ = std::exchange(other.handle_, nullptr);
    body_ = std::move(other.body_);
  }
  return *this;
}

bool WorkerThread::joinable() const { return handle_ != nullptr; }

void WorkerThread::join() {
  if (!handle_) return;
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  // Freed only once the thread has ended, along with what the body captured.
  body_.reset();
}

#else

WorkerThread::WorkerThread(std::function<void()> body) : thread_(std::move(body)) {}
WorkerThread::~WorkerThread() { join(); }
WorkerThread::WorkerThread(WorkerThread&& other) noexcept = default;
WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    // std::thread's move assignment terminates the process when its target is still joinable.
    join();
    thread_ = std::move(other.thread_);
  }
  return *this;
}
bool WorkerThread::joinable() const { return thread_.joinable(); }
void WorkerThread::join() {
  if (thread_.joinable()) thread_.join();
}

#endif

std::optional<WorkerHandle> start_worker(float fs, const Fit& initial_fit, std::uint64_t generation,
                                         std::shared_ptr<AnalysisChannels> channels,
                                         std::shared_ptr<AlignmentSlot> slot, std::shared_ptr<ReportQueue> reports) {
  // Shared by the handle and the body, so the flag lives as long as either needs it.
  auto stop = std::make_shared<StopFlag>();
  auto body = [fs, initial_fit, generation, channels = std::move(channels), slot = std::move(slot),
               reports = std::move(reports), stop]() mutable {
    name_current_thread(WORKER_THREAD_NAME);
    // A failure inside the worker ends the thread quietly: the audio path keeps its fit and the
    // editor its last report.
    try {
      auto store = [slot, generation](const Fit& fit) { return slot->publish(fit, generation); };
      // `channels` is passed without a move because the handler below still needs it.
      AnalysisWorker worker(fs, initial_fit, channels, store, std::move(reports));
      worker.run(*stop);
    } catch (...) {
      channels->worker_ended.store(true, std::memory_order_release);  // an offline process call stops waiting
    }
  };
  try {
    WorkerHandle handle{stop, WorkerThread(std::move(body))};
    return handle;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

void stop_worker(WorkerHandle& worker) {
  if (worker.stop) worker.stop->request();
  // A handle without a thread, or one already joined, passes through here without waiting.
  if (worker.thread.joinable()) worker.thread.join();
}

}  // namespace tessel
