// The editor's content: header, the readouts and plots cards, the controls card and the help line.
#pragma once

#include "control_values.h"
#include "editor_ui_state.h"

namespace tessel {

inline constexpr float READOUTS_WIDTH = 250.0f;
inline constexpr float MIDDLE_ROW_HEIGHT = 318.0f;
inline constexpr float SUM_HEIGHT_MAIN = 318.0f;
inline constexpr float SUM_HEIGHT_ADVANCED = 190.0f;
inline constexpr float PHASE_HEIGHT = 124.0f;
// Clear space between the window's edges and everything the layout draws on the backdrop: 8
// points at the sides; 3 at the top and bottom, which is what the 960 x 610 minimum has to spare
// with the longest readouts.
inline constexpr float EDGE_INSET_X = 8.0f;
inline constexpr float EDGE_INSET_Y = 3.0f;

// [main-thread] Lays out and draws one frame into the current ImGui window, editing `values`
// and `state` in place.
void layout(ControlValues& values, EditorUiState& state);

// [main-thread] The help line: the current help text in TEXT_MUTED at the Body size, wrapped.
void help_line(const EditorUiState& state);

}  // namespace tessel
