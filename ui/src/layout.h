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

// [main-thread] Lays out and draws one frame into the current ImGui window, editing `values`
// and `state` in place.
void layout(ControlValues& values, EditorUiState& state);

// [main-thread] The help line: the current help text in TEXT_MUTED at the Body size, wrapped.
void help_line(const EditorUiState& state);

}  // namespace tessel
