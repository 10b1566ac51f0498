// What the analysis found, in numbers and sentences: the readouts card (RECOVERED, ALIGNMENT, the
// status line, the MAIN and SIDECHAIN meters, the skipped-block notice) and the TIME OFFSET readout
// of the controls panel.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>

#include "control_values.h"
#include "core/chain.h"
#include "core/report.h"
#include "editor_ui_state.h"

namespace tessel {

inline constexpr const char* DELAY_SPREAD_HELP =
    "How much the alignment's delay changes between 500 Hz and 4 kHz. On clicks, listeners hear changes from about "
    "0.6 ms; sustained bass hides much more. On a plucky layer, compare SUM with SUM DRY on the attacks. Fewer "
    "sections usually vary less.";
// Above this spread (ms) the readouts warn that clicks may soften.
inline constexpr float DELAY_SPREAD_WARNING_MS = 0.64f;
// The MAIN and SIDECHAIN meters' bar, unless the column is too narrow for it.
inline constexpr float METER_BAR_WIDTH = 150.0f;

struct ColouredText {
  std::string text;
  ImU32 colour;
};

// [any-thread] Whether the report carries measured values (RECOVERED and the cancellation cost):
// every status but Listening, SidechainSilent and UnderGate.
bool report_measured(const AnalysisReport& report);
// [any-thread] RECOVERED: "+3.2 dB" in TEXT when measured, else "—" in TRACK.
ColouredText recovered_text(const AnalysisReport& report);
// [any-thread] The line under RECOVERED.
std::string recovered_sub_line(const AnalysisReport& report);
// [any-thread] One section: its frequency right-aligned in 9 characters, "  Q ", q with two decimals.
std::string section_line(const Section& section);
// [any-thread] The status line for the report, the Mode index at the start of the frame and the
// sidechain meter; first matching rule wins.
ColouredText status_line(const AnalysisReport& report, std::int32_t mode, bool sidechain_seen, float held_side_db);
// [any-thread] TIME OFFSET: "+0.42 ms" in TEXT when the confidence is above 0.3, else "—" in TRACK.
ColouredText time_offset_text(float offset_ms, float confidence);

// [main-thread] The readouts card's content, top-down in the available width; writes the delay
// spread help into the help text while that line is hovered or holds keyboard focus.
void readouts(const ControlValues& values, EditorUiState& state);

// [main-thread] TIME OFFSET, its value and its note, top-down in the available width.
void time_offset_readout(const AnalysisReport& report);

}  // namespace tessel
