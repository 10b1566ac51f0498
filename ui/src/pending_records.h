// Stand-ins for the records the engine (MeterSnapshot) and the analysis (AnalysisReport) publish
// to the editor, with their field names and defaults. When those land in core/, this header
// includes theirs instead and the definitions below go.
#pragma once

#include <array>
#include <cstdint>

#include "chain.h"

namespace tessel {

struct MeterSnapshot {
  std::uint64_t skipped_blocks = 0;
  float main_level_db = -120.0f;
  float side_level_db = -120.0f;
  float side_peak_db = -120.0f;
  float sample_rate = 0.0f;
  bool sidechain_seen = false;
};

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

enum class AnalysisStatus : std::uint8_t { Listening, SidechainSilent, UnderGate, Unrelated, Late, Measuring };

struct AnalysisReport {
  Fit fit{};
  float cancellation_cost_db = 0.0f;
  float recovered_db = 0.0f;
  float offset_ms = 0.0f;
  float offset_confidence = 0.0f;
  float delay_spread_ms = 0.0f;
  std::uint32_t frames = 0;
  float band_low_hz = 60.0f;
  float band_high_hz = 6000.0f;
  std::array<PhasePoint, 96> points{};
  std::array<BandLevel, 10> bands{};
  AnalysisStatus status = AnalysisStatus::Listening;
  bool fit_changed = false;
};

}  // namespace tessel
