#include "instance/analysis_thread.h"

#include <system_error>
#include <utility>

#include "analysis_worker.h"
#include "instance/thread_name.h"

namespace tessel {

std::optional<WorkerHandle> start_worker(float fs, const Fit& initial_fit, std::uint64_t generation,
                                         std::shared_ptr<AnalysisChannels> channels,
                                         std::shared_ptr<PluginParams> params, std::shared_ptr<ReportQueue> reports) {
  auto stop = std::make_shared<StopFlag>();
  auto body = [fs, initial_fit, generation, channels = std::move(channels), params = std::move(params),
               reports = std::move(reports), stop]() mutable {
    name_current_thread(WORKER_THREAD_NAME);
    // A failure inside the worker ends the thread quietly: the audio path keeps its fit and the
    // editor its last report.
    try {
      auto store = [params, generation](const Fit& fit) { return params->alignment.publish(fit, generation); };
      AnalysisWorker worker(fs, initial_fit, std::move(channels), store, std::move(reports));
      worker.run(*stop);
    } catch (...) {
    }
  };
  try {
    WorkerHandle handle{stop, std::thread(std::move(body))};
    return handle;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

void stop_worker(WorkerHandle& worker) {
  if (worker.stop) worker.stop->request();
  if (worker.thread.joinable()) worker.thread.join();
}

}  // namespace tessel
