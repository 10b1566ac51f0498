// The time offset of the main layer against the sidechain, from a phase-transform cross-correlation
// of the coherent bins inside the measured band, searched over ±5 ms.
#pragma once

#include "fit_problem.h"

namespace tessel {

class AveragedSpectra;

struct TimeOffset {
  float offset_ms = 0.0f;   // positive when the main layer is late
  float confidence = 0.0f;  // height of the normalised correlation peak, 0..1
};

// [worker] Uses the spectra's transform buffer, which holds no frame between pushes.
TimeOffset estimate_time_offset(AveragedSpectra& spectra, MeasuredBand band);

}  // namespace tessel
