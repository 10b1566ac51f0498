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

// Frames the averages need before the level of the sum may steer the search or the advice: coherence
// over fewer frames reads high even between unrelated layers.
inline constexpr std::uint32_t LEVEL_FRAMES = 24;

// [any-thread] The status from the measurement alone. Late here only says the offset is clearly
// positive; whether to advise moving Tessel is decided by advised_status.
AnalysisStatus decide_status(const StatusInputs& in);

// What moving Tessel to the other layer would change, in the fit score's dB over the unaligned sum.
struct OtherLayerFigures {
  float cost_db = 0.0f;   // what cancellation costs
  float here_db = 0.0f;   // the most an alignment found here wins back
  float other_db = 0.0f;  // what the alignment found for the other layer would win back there
};

// The advice starts when the alignment here leaves at least this much of the cost unrecovered and the
// other layer would win back at least this much more; it stops once either falls under the lower one.
inline constexpr float ADVICE_ON_DB = 0.5f;
inline constexpr float ADVICE_OFF_DB = 0.3f;

// [any-thread] Whether to advise the other layer, given whether the last analysis did.
bool advise_other_layer(const OtherLayerFigures& f, bool advising);

// [any-thread] The status shown: a Late or Measuring measurement becomes Late (the offset is the
// reason) or OtherLayer when the other layer is advised, else Measuring. Others pass unchanged.
AnalysisStatus advised_status(AnalysisStatus measured, bool advise);

// [any-thread] Whether a status lets the analysis fit.
inline bool status_allows_fit(AnalysisStatus s) {
  return s == AnalysisStatus::Late || s == AnalysisStatus::Measuring || s == AnalysisStatus::OtherLayer;
}

}  // namespace tessel
