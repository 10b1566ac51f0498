// The analysis worker's loop, free of any thread: whoever runs it owns the SpectralAnalyzer. The
// plug-in runs it on the "tessel-analysis" thread; an offline tool may instead call run_burst on
// its own thread after every 64 blocks or fewer it processes, which keeps the block queue from
// overflowing and makes the run repeatable, or run it on a thread and wait for worker_caught_up.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "analysis_channels.h"
#include "analyzer.h"
#include "stop_flag.h"

namespace tessel {

// Where the worker keeps each accepted fit for the saved state (the alignment slot): false when
// the fit was refused because the alignment has been replaced meanwhile (a state load); such a fit
// is not sent to the audio path either.
using FitStore = std::function<bool(const Fit&)>;

inline constexpr std::chrono::milliseconds WORKER_IDLE_SLEEP{5};
// While the host renders offline the worker waits for the audio thread's requests, which come at
// the pace of the render: it looks for one this often.
inline constexpr std::chrono::microseconds WORKER_OFFLINE_POLL{100};
// ... and for this long after answering one it looks without sleeping.
inline constexpr std::chrono::milliseconds WORKER_OFFLINE_SPIN{2};

// [main-thread, never the audio thread] Sleeps in 1 ms steps until the worker has handled every
// block sent so far (worker_caught_up); false if that takes longer than timeout.
bool wait_until_caught_up(const AnalysisChannels& channels, std::chrono::milliseconds timeout);

class AnalysisWorker {
 public:
  // [worker] Builds the analyzer from the sample rate and the initial fit.
  AnalysisWorker(float sample_rate, const Fit& initial_fit, std::shared_ptr<AnalysisChannels> channels,
                 FitStore store_fit, std::shared_ptr<ReportQueue> reports);

  // [worker] One burst: applies every waiting settings record, then handles blocks while there are
  // any and stop (when given) is clear. Returns the number of blocks handled; 0 means the block
  // queue was empty. Waits only while the audio thread is paused inside its pop of the fit queue
  // (never when one thread drives both sides, as an offline run does).
  std::size_t run_burst(const StopFlag* stop = nullptr);

  // [worker] Bursts until stop is set, sleeping 5 ms whenever no block is waiting. While the channels
  // are offline it handles blocks only when the audio thread asks (catch_up), all of them at once,
  // so nothing it publishes reaches the audio path in the middle of a process call. Marks the
  // channels' worker as ended when it returns.
  void run(StopFlag& stop);

  const SpectralAnalyzer& analyzer() const { return analyzer_; }

 private:
  // [worker]
  void handle(const AudioBlock& block, const StopFlag* stop);
  // [worker] The saved alignment first, then the audio path, so a refused fit is never heard. The
  // fit is offered to the fit queue until it is stored (the audio thread may be paused inside its
  // pop) or stop is set.
  void publish(const Fit& fit, const StopFlag* stop);

  SpectralAnalyzer analyzer_;
  std::shared_ptr<AnalysisChannels> channels_;
  FitStore store_fit_;
  std::shared_ptr<ReportQueue> reports_;
};

}  // namespace tessel
