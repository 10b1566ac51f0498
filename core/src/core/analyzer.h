// The worker's measuring object: it takes both layers' audio, decides when an analysis and when a
// fit attempt are due, and follows the modes FOLLOW, LEARN and HOLD.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "analysis.h"
#include "averaged_spectra.h"
#include "chain.h"
#include "fit_problem.h"
#include "report.h"
#include "settings.h"

namespace tessel {

// What one analysis hands to the worker: a new fit only when one was accepted this time, and the
// report for the editor.
struct AnalysisResult {
  std::optional<Fit> fit;
  AnalysisReport report;
};

// Whether an analysis may try a new fit, and what a candidate must gain over the current fit.
struct FitDecision {
  bool fit = false;
  float threshold_db = 0.0f;
  bool operator==(const FitDecision&) const = default;
};

inline constexpr float FOLLOW_THRESHOLD_DB = 0.3f;
inline constexpr float LEARN_THRESHOLD_DB = 0.1f;

class SpectralAnalyzer {
 public:
  // [worker] Starts with the built-in settings and initial_fit as the fit the audio path uses.
  SpectralAnalyzer(float sample_rate, const Fit& initial_fit);

  // [worker] Entering LEARN clears the averages, leaving it forces an analysis with a fit attempt
  // at the next tick; then s replaces the current settings. Nothing else is cleared.
  void apply_settings(const Settings& s);
  // [worker] Takes min(main.size(), side.size()) sample pairs.
  void push(std::span<const float> main, std::span<const float> side);
  // [worker] Runs an analysis when 0.25 s of audio has arrived since the last one, or when forced.
  std::optional<AnalysisResult> tick();

  const Settings& settings() const { return settings_; }
  const Fit& current_fit() const { return current_fit_; }
  float sample_rate() const { return sample_rate_; }
  std::uint64_t since_report() const { return since_report_; }
  std::uint64_t since_fit() const { return since_fit_; }
  bool force() const { return force_; }
  std::uint32_t frames() const { return spectra_.frames(); }
  // How many analyses have been due so far, and the fit decision of the latest one.
  std::uint64_t analyses() const { return analyses_; }
  std::optional<FitDecision> last_decision() const { return last_decision_; }

 private:
  // The fit decision for an analysis due now, resetting the counters as the timing rules say, or
  // nothing when no analysis is due.
  std::optional<FitDecision> take_due_analysis();

  // The measurement and the fit: turns the averages into the fit's input, estimates the offset,
  // decides the status, runs the fit search when decision.fit allows it and builds the report.
  AnalysisResult analyse(FitDecision decision);

  // Restarts averaging with equal weight from now (entering LEARN).
  void clear_averages();

  float sample_rate_;
  Settings settings_{};
  Fit current_fit_;
  std::uint64_t since_report_ = 0;
  std::uint64_t since_fit_ = 0;
  bool force_ = false;
  AveragedSpectra spectra_;
  FitProblem problem_;     // the fit's input, rebuilt at every analysis in reused storage
  OtherLayerState other_;  // what the analyses know about Tessel on the other layer
  std::uint64_t fit_attempts_ = 0;
  std::uint64_t analyses_ = 0;
  std::optional<FitDecision> last_decision_;
};

}  // namespace tessel
