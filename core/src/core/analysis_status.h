// What the analysis can say about the routing and the material, decided at every analysis.
#pragma once

#include <cstdint>

#include "fit_problem.h"
#include "report.h"
#include "time_offset.h"

namespace tessel {

// Frames the averages need before a measurement counts as valid.
inline constexpr std::uint32_t MIN_FRAMES = 8;

struct StatusInputs {
  float side_rms = 0.0f;  // of the latest frame
  std::uint32_t frames = 0;
  bool gated = false;  // the latest frame was skipped
  CoherentShare share{};
  float total_weight = 0.0f;
  TimeOffset offset{};
};

// [any-thread]
AnalysisStatus decide_status(const StatusInputs& in);

// [any-thread] Whether a status lets the analysis fit.
inline bool status_allows_fit(AnalysisStatus s) { return s == AnalysisStatus::Late || s == AnalysisStatus::Measuring; }

}  // namespace tessel
