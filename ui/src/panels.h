// The editor's panels, called by the layout in a fixed order. Each has its place and its size in
// the layout already; their content comes with the panels' own work and draws nothing yet.
#pragma once

#include "control_values.h"
#include "editor_ui_state.h"

namespace tessel {

// Title, MAIN / ADVANCED, LISTEN and BYPASS. `view` is the frame's copy, stored back afterwards.
void header_bar(ControlValues& values, ui::View& view, EditorUiState& state);
// RECOVERED, the alignment in use, the meters and the status texts, in a 250-point column.
void readouts(const ControlValues& values, EditorUiState& state);
// MODE, SECTIONS, the knobs and the TIME OFFSET readout.
void controls_panel(ControlValues& values, EditorUiState& state, const AnalysisReport& report);

}  // namespace tessel
