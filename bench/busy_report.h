// A report in which everything the plots draw is there: every phase point and every band valid, no
// phase wraps (3 × 95 segments) and every band loose (hatching and its word). The editor's
// benchmarks draw from it.
#pragma once

#include <cmath>

#include "core/report.h"

namespace tessel::bench {

inline AnalysisReport busy_report() {
  AnalysisReport r;
  r.band_low_hz = 40.0f;
  r.band_high_hz = 8000.0f;
  for (std::size_t i = 0; i < PHASE_POINTS; ++i) {
    const float t = static_cast<float>(i) / 95.0f;
    r.points[i] = {170.0f * std::sin(6.0f * t), 40.0f * std::sin(9.0f * t), 150.0f * std::cos(4.0f * t),
                   0.5f + 0.5f * std::sin(3.0f * t), true};
  }
  for (std::size_t k = 0; k < REPORT_BANDS; ++k)
    r.bands[k] = {-2.5f * static_cast<float>(k + 1), -0.4f * static_cast<float>(k), 0.2f, true};
  return r;
}

}  // namespace tessel::bench
