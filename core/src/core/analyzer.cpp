#include "analyzer.h"

#include <algorithm>

#include "analysis.h"

namespace tessel {

SpectralAnalyzer::SpectralAnalyzer(float sample_rate, const Fit& initial_fit)
    : sample_rate_(sample_rate), current_fit_(initial_fit), spectra_(sample_rate) {
  // Room for the widest band list (1/32 octave over 30 Hz to 12 kHz), so analyses do not allocate.
  problem_.bands.reserve(512);
  other_.swapped.bands.reserve(512);
}

void SpectralAnalyzer::apply_settings(const Settings& s) {
  if (s.mode != settings_.mode) {
    if (s.mode == Mode::Learn)
      clear_averages();
    else if (settings_.mode == Mode::Learn)
      force_ = true;
  }
  settings_ = s;
}

void SpectralAnalyzer::push(std::span<const float> main, std::span<const float> side) {
  const std::size_t pairs = std::min(main.size(), side.size());
  spectra_.push(main.data(), side.data(), pairs, settings_);
  since_report_ += pairs;
  since_fit_ += pairs;
}

std::optional<AnalysisResult> SpectralAnalyzer::tick() {
  const auto decision = take_due_analysis();
  if (!decision) return std::nullopt;
  ++analyses_;
  last_decision_ = decision;
  return analyse(*decision);
}

std::optional<FitDecision> SpectralAnalyzer::take_due_analysis() {
  const float report_every = 0.25f * sample_rate_;
  const float fit_every = 0.5f * sample_rate_;
  if (!(static_cast<float>(since_report_) >= report_every) && !force_) return std::nullopt;
  since_report_ = 0;
  FitDecision decision;
  if (force_) {
    // Leaving LEARN: one fit attempt at the LEARN threshold, whatever the mode now is.
    decision = {true, LEARN_THRESHOLD_DB};
    if (static_cast<float>(since_fit_) >= fit_every) since_fit_ = 0;
  } else if (static_cast<float>(since_fit_) >= fit_every) {
    since_fit_ = 0;
    switch (settings_.mode) {
      case Mode::Follow: decision = {true, FOLLOW_THRESHOLD_DB}; break;
      case Mode::Learn: decision = {true, LEARN_THRESHOLD_DB}; break;
      case Mode::Hold: decision = {false, 0.0f}; break;
    }
  }
  force_ = false;
  return decision;
}

AnalysisResult SpectralAnalyzer::analyse(FitDecision decision) {
  AnalysisResult result;
  // The other layer's search runs at every second fit attempt: its advice needs no faster answer.
  const bool search_other = decision.fit && fit_attempts_++ % 2 == 0;
  result.report = analyse_spectra(spectra_, settings_, {decision.fit, decision.threshold_db, search_other},
                                  current_fit_, problem_, &other_);
  if (result.report.fit_changed) result.fit = current_fit_;
  return result;
}

void SpectralAnalyzer::clear_averages() {
  spectra_.clear_averages();
  // What was found about the other layer came from the averages just dropped.
  other_.searched = false;
  other_.advising = false;
}

}  // namespace tessel
