// The plot "PHASE AGAINST THE SIDECHAIN LAYER": the main layer's phase against the sidechain
// before and after Tessel's chain, and the chain's own phase, across 30 Hz to 12 kHz.
#pragma once

#include <imgui.h>

#include "core/report.h"

namespace tessel {

// [any-thread] A curve's colour faded by its point's weight w (coherence): every premultiplied
// channel times 0.75 w + 0.25, so weight 1 is the full colour and weight 0 a quarter of it. A
// weight outside 0..1 is held to it; one that is not a number counts as 0.
ImU32 faded(ImU32 colour, float weight);

// [main-thread] Draws the plot at the cursor, the available width wide and `height` tall, from
// the report's phase points and measured band.
void phase_display(const AnalysisReport& report, float height);

}  // namespace tessel
