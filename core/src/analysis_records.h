// Stand-in for the report records until the shared definitions arrive; the same fields, in order.
#pragma once

#include <array>
#include <cstdint>

#include "chain.h"

namespace tessel {

// Plain value records for one analysis result: a report gathers a fit, summary figures, a status
// and fixed arrays of phase points and band levels, stored inline, so copying it copies every
// element.
enum class AnalysisStatus : std::uint8_t {
  Listening = 0,
  SidechainSilent = 1,
  UnderGate = 2,
  Unrelated = 3,
  Late = 4,
  Measuring = 5,
};

// A fresh point has valid false, which tells its default zeros from a real 0 degree reading.
struct PhasePoint {
  float before_deg = 0.0f;
  float after_deg = 0.0f;
  float chain_deg = 0.0f;
  float coherence = 0.0f;
  bool valid = false;
};

struct BandLevel {
  float dry_db = 0.0f;
  float aligned_db = 0.0f;
  float coherence = 0.0f;
  bool valid = false;
};

inline constexpr std::size_t PHASE_POINTS = 96;

struct AnalysisReport {
  Fit fit{};
  float cancellation_cost_db = 0.0f;
  float recovered_db = 0.0f;
  float offset_ms = 0.0f;
  float offset_confidence = 0.0f;
  float delay_spread_ms = 0.0f;
  std::uint32_t frames = 0;
  float band_low_hz = 0.0f;
  float band_high_hz = 0.0f;
  std::array<PhasePoint, PHASE_POINTS> points{};
  std::array<BandLevel, 10> bands{};
  // A default report is Listening, with 0 frames.
  AnalysisStatus status = AnalysisStatus::Listening;
  bool fit_changed = false;
};

}  // namespace tessel
