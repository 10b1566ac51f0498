// Tessel run on a pair of layers as an offline run does: one mono engine processes the host's audio,
// and its worker measures and fits on the same thread after every four blocks, so a run is
// repeatable to the bit and no block is ever skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "core/chain.h"
#include "core/report.h"
#include "core/settings.h"

namespace tessel::testing {

struct EngineRun {
  std::vector<float> out;                 // what the engine played
  std::vector<AnalysisReport> reports;    // every report, in order
  std::vector<std::size_t> report_frame;  // the frame each report was taken at
  int stored_fits = 0;                    // fits the worker kept for the saved state
  Fit heard;                              // the engine's chain at the end
  std::uint64_t skipped_blocks = 0;       // blocks the worker never saw (0 unless something broke)
};

// `settings_at(frame)` gives the settings for the process call starting at that frame.
EngineRun run_engine(float fs, const std::vector<float>& main, const std::vector<float>& side,
                     const std::function<Settings(std::size_t)>& settings_at, const Fit& initial = Fit{});

// With fixed settings, Listen forced to Sum.
EngineRun run_engine(float fs, const std::vector<float>& main, const std::vector<float>& side, Settings s = {});

}  // namespace tessel::testing
