/*
 * Plays two layers through an engine in fixed-size calls and lets the worker catch up after each
 * one, all on the calling thread. The engine hands its measured blocks to the worker over the
 * shared analysis channels, and the worker's reports come back through a queue that is emptied
 * before the next call.
 */
#include "engine_run.h"

#include <algorithm>
#include <memory>

#include "core/analysis_worker.h"
#include "core/engine.h"

namespace tessel::testing {

EngineRun run_engine(float fs, const std::vector<float>& main, const std::vector<float>& side,
                     const std::function<Settings(std::size_t)>& settings_at, const Fit& initial) {
  auto engine = Engine::build(fs, 1).engine;
  engine->install_fit(initial);
  auto reports = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  EngineRun run;
  AnalysisWorker worker(
      fs, initial, engine->analysis_channels(),
      [&run](const Fit&) {
        ++run.stored_fits;
        return true;
      },
      reports);
  MeterState meter;
  MeterQueue meters(METER_QUEUE_CAPACITY);
  // The engine works in place, so the output starts as a copy of the main layer; side must be at
  // least as long.
  run.out = main;
  constexpr std::size_t CALL = 1024;  // 4 blocks: the block queue never fills between bursts
  for (std::size_t at = 0; at < main.size(); at += CALL) {
    const auto frames = static_cast<std::uint32_t>(std::min(CALL, main.size() - at));
    float* out_channels[1] = {run.out.data() + at};
    const float* side_channels[1] = {side.data() + at};
    engine->process(settings_at(at), {out_channels, 1, side_channels, 1, frames, frames}, meter, meters);
    worker.run_burst();
    while (auto r = reports->pop()) {
      // Reports are stamped with the end of the call: 2500 frames give calls ending at 1024, 2048
      // and 2500.
      run.reports.push_back(*r);
      run.report_frame.push_back(at + frames);
    }
  }
  run.skipped_blocks = engine->analysis_channels()->skipped_blocks.load();
  run.heard = engine->current_chain().fit();
  return run;
}

EngineRun run_engine(float fs, const std::vector<float>& main, const std::vector<float>& side, Settings s) {
  s.listen = Listen::Sum;
  return run_engine(fs, main, side, [s](std::size_t) { return s; });
}

}  // namespace tessel::testing
