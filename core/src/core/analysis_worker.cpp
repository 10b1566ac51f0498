#include "analysis_worker.h"

#include <thread>
#include <utility>

namespace tessel {

namespace {

// How long the worker waits before offering a fit again when the audio thread was caught inside
// its pop: a paused thread resumes within a scheduler slice.
constexpr std::chrono::microseconds FIT_RETRY_PAUSE{100};

}  // namespace

bool wait_until_caught_up(const AnalysisChannels& channels, std::chrono::milliseconds timeout) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  while (!worker_caught_up(channels)) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

AnalysisWorker::AnalysisWorker(float sample_rate, const Fit& initial_fit, std::shared_ptr<AnalysisChannels> channels,
                               FitStore store_fit, std::shared_ptr<ReportQueue> reports)
    : analyzer_(sample_rate, initial_fit),
      channels_(std::move(channels)),
      store_fit_(std::move(store_fit)),
      reports_(std::move(reports)) {}

std::size_t AnalysisWorker::run_burst(const StopFlag* stop) {
  Settings s;
  while (channels_->settings.pop(s)) analyzer_.apply_settings(s);
  // Settings are not looked at again inside a burst; the stop flag is, before every block.
  std::size_t handled = 0;
  AudioBlock block;
  while ((!stop || !stop->requested()) && channels_->blocks.pop(block)) {
    handle(block, stop);
    ++handled;
  }
  return handled;
}

void AnalysisWorker::run(StopFlag& stop) {
  AnalysisChannels& c = *channels_;
  // Also when a failure ends the loop: an offline audio thread stops waiting for it.
  struct Ended {
    AnalysisChannels& c;
    ~Ended() { c.worker_ended.store(true, std::memory_order_release); }
  } ended{c};
  auto last_answer = std::chrono::steady_clock::time_point{};
  while (!stop.requested()) {
    if (c.offline.load(std::memory_order_acquire)) {
      const std::uint64_t asked = c.catch_ups_asked.load(std::memory_order_acquire);
      if (asked == c.catch_ups_done.load(std::memory_order_relaxed)) {
        // A host rendering offline calls again at once: the next request is looked for without
        // sleeping for a moment, since a sleep can take a whole scheduler tick on some systems.
        if (std::chrono::steady_clock::now() - last_answer < WORKER_OFFLINE_SPIN)
          std::this_thread::yield();
        else
          stop.sleep_for(WORKER_OFFLINE_POLL);
        continue;
      }
      // The audio thread waits meanwhile, so the queue holds exactly the blocks sent before it asked.
      run_burst(&stop);
      c.catch_ups_done.store(asked, std::memory_order_release);
      last_answer = std::chrono::steady_clock::now();
    } else if (run_burst(&stop) == 0) {
      stop.sleep_for(WORKER_IDLE_SLEEP);
    }
  }
}

void AnalysisWorker::handle(const AudioBlock& block, const StopFlag* stop) {
  analyzer_.push(block.main(), block.side());
  if (auto result = analyzer_.tick()) {
    if (result->fit) publish(*result->fit, stop);
    if (reports_) reports_->force_push(result->report);
  }
  channels_->blocks_handled.fetch_add(1, std::memory_order_release);
}

void AnalysisWorker::publish(const Fit& fit, const StopFlag* stop) {
  if (store_fit_ && !store_fit_(fit)) return;
  while (!channels_->fits.force_push(fit).stored) {
    if (stop && stop->requested()) return;
    std::this_thread::sleep_for(FIT_RETRY_PAUSE);
  }
}

}  // namespace tessel
