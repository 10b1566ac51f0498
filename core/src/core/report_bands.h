// The ten report bands: equal widths on a logarithmic axis from 30 Hz to 12 kHz. The fit's loss
// penalty and score and the report's band levels all count per report band.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report.h"  // REPORT_BANDS

namespace tessel {

// [any-thread] The report band of frequency f in Hz: 0 below 30 Hz, 9 from 12 kHz up.
std::uint32_t report_band(float f);

}  // namespace tessel
