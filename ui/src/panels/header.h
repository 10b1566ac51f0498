// The header bar: the product's mark, the MAIN / ADVANCED switch, and the monitoring controls
// (LISTEN and BYPASS) held against the right edge.
#pragma once

#include "control_values.h"
#include "core/settings.h"
#include "editor_ui_state.h"
#include "kit/widget_types.h"

namespace tessel {

inline constexpr float LOGO_WIDTH = 4.0f;
inline constexpr float LOGO_HEIGHT = 26.0f;
inline constexpr float TITLE_SIZE = 26.0f;
inline constexpr float MONITOR_TEXT_SIZE = 13.0f;
inline constexpr float HEADER_SEPARATOR_WIDTH = 6.0f;
inline constexpr const char* BYPASS_TOOLTIP = "Pass the main layer through unchanged.";

inline constexpr ChoiceLabel LISTEN_LABELS[] = {
    {"LAYER", static_cast<std::int32_t>(Listen::Layer), "Output this layer only, aligned. Use this in the mix."},
    {"SUM", static_cast<std::int32_t>(Listen::Sum),
     "Output this layer aligned plus the sidechain layer. Mute the other layer's own send while you listen."},
    {"SUM DRY", static_cast<std::int32_t>(Listen::SumDry),
     "Output this layer unprocessed plus the sidechain layer, to compare with SUM."},
};

// [main-thread] Draws the header in the available width. `view` is the frame's copy, stored back
// by the caller; listen and bypass are edited in `values`, the LISTEN help goes to the help text.
void header_bar(ControlValues& values, kit::View& view, EditorUiState& state);

}  // namespace tessel
