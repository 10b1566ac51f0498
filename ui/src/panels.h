// The plots' places in the layout: each reserves its area so the cards keep their final size.
#pragma once

#include "report.h"

namespace tessel {

// Level lost per band and what the alignment wins back, full width, `height` points tall.
void sum_level_display(const AnalysisReport& report, float height);
// Phase before and after the alignment, full width, `height` points tall.
void phase_display(const AnalysisReport& report, float height);

}  // namespace tessel
