// The plot "SUM LEVEL AGAINST A PERFECT ALIGNMENT": per report band, the level the sum loses to
// cancellation, the part Tessel's alignment wins back and the level reached with it.
#pragma once

#include <cstddef>
#include <string>

#include "core/report.h"

namespace tessel {

inline constexpr const char* SUM_LEVEL_HELP =
    "Dark red: level the sum loses to cancellation. Pink: what Tessel wins back. White line: the sum with Tessel.";

// Below this coherence a band's layers count as loosely related.
inline constexpr float LOOSE_COHERENCE = 0.3f;

// [main-thread] Draws the plot at the cursor, the available width wide and `height` tall, from
// `report`. While the pointer is over it, `help_text` explains the plot and a band under the
// pointer shows its range and levels in the tooltip.
void sum_level_display(const AnalysisReport& report, float height, std::string& help_text);

// [main-thread] The tooltip of report band k: its frequency range, its levels without and with
// Tessel, and whether it is loose.
std::string band_tooltip(const AnalysisReport& report, std::size_t k);

}  // namespace tessel
