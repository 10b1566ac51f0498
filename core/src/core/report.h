// What the editor shows about the analysis, as plain values built fresh at every analysis and copied
// whole through the report queue, so the editor never touches the analyzer's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "chain.h"

namespace tessel {

inline constexpr std::size_t PHASE_POINTS = 96;  // point i at 30 * 400^(i / 95) Hz
inline constexpr std::size_t REPORT_BANDS = 10;  // equal widths on a log axis, 30 Hz to 12 kHz

enum class AnalysisStatus : std::uint8_t {
  Listening = 0,        // fewer than 8 frames measured, the latest passed the gate
  SidechainSilent = 1,  // no frame measured yet and the sidechain is silent
  UnderGate = 2,        // fewer than 8 frames measured, the latest was gated
  Unrelated = 3,        // the layers are not coherent enough to align
  Late = 4,             // valid, the main layer is clearly late and the other layer would win back more
  Measuring = 5,        // valid measurement
  OtherLayer = 6,       // valid, and Tessel on the other layer would clearly win back more
};

// One point of the phase curves; an invalid point has all values 0.
struct PhasePoint {
  float before_deg = 0.0f;  // cross spectrum, main against sidechain
  float after_deg = 0.0f;   // the same after the chain of the report's fit
  float chain_deg = 0.0f;   // the chain alone
  float coherence = 0.0f;   // 0 to 1
  bool valid = false;
  bool operator==(const PhasePoint&) const = default;
};

// One report band's sum levels relative to a perfect alignment; an invalid band has all values 0.
struct BandLevel {
  float dry_db = 0.0f;      // unaligned sum, -40..40
  float aligned_db = 0.0f;  // sum aligned with the report's fit, -40..40
  float coherence = 0.0f;   // power-weighted mean, 0 to 1
  bool valid = false;
  bool operator==(const BandLevel&) const = default;
};

// A value-initialised report is the one the editor shows before the first analysis arrives:
// Listening, the default fit, every number 0, the default band 60 to 6000 Hz, nothing valid.
struct AnalysisReport {
  Fit fit{};                          // the analyzer's current fit after this analysis
  float cancellation_cost_db = 0.0f;  // what cancellation costs (0 when not computed)
  float recovered_db = 0.0f;          // what the alignment wins back (0 when not computed)
  float offset_ms = 0.0f;             // positive when the main layer is late
  float offset_confidence = 0.0f;     // 0 to 1
  float delay_spread_ms = 0.0f;       // group delay spread of fit, 500 Hz to 4 kHz
  float other_layer_db = 0.0f;        // how much more Tessel on the other layer would win back (0 when unknown)
  std::uint32_t frames = 0;           // frames averaged so far
  float band_low_hz = 60.0f;          // measured band
  float band_high_hz = 6000.0f;
  std::array<PhasePoint, PHASE_POINTS> points{};
  std::array<BandLevel, REPORT_BANDS> bands{};
  AnalysisStatus status = AnalysisStatus::Listening;
  bool fit_changed = false;  // this analysis accepted a new fit and sent it to the audio path
  bool operator==(const AnalysisReport&) const = default;
};

}  // namespace tessel
