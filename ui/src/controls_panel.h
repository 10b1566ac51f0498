// The controls card's content: the MODE row (with the SECTIONS stepper in the Advanced view) and a
// row of equal columns holding the knobs and the TIME OFFSET readout.
#pragma once

#include <cstdint>

#include "control_values.h"
#include "editor_ui_state.h"
#include "report.h"
#include "widget_types.h"

namespace tessel {

inline constexpr float KNOB_SIZE = 58.0f;
inline constexpr float SECTIONS_GAP = 30.0f;
inline constexpr const char* SECTIONS_HELP =
    "Most allpass sections the fit may use. Fewer is gentler; Tessel uses fewer when they are enough.";

// One knob column: what it shows and edits.
struct KnobColumn {
  const char* label;
  const char* suffix;
  kit::Range range;
  float reset;
  float ControlValues::*field;
  const char* help;
};

inline constexpr KnobColumn RESPONSE_KNOB{
    "Response",
    " s",
    {0.3f, 5.0f},
    1.5f,
    &ControlValues::response,
    "Averaging time in FOLLOW. Longer is steadier; shorter follows switch-ups faster."};
inline constexpr KnobColumn LOW_KNOB{
    "Low", " Hz", {30.0f, 400.0f}, 60.0f, &ControlValues::low, "Lowest frequency the fit listens to."};
inline constexpr KnobColumn HIGH_KNOB{
    "High", " Hz", {1000.0f, 12000.0f}, 6000.0f, &ControlValues::high, "Highest frequency the fit listens to."};
inline constexpr KnobColumn GATE_KNOB{"Gate",
                                      " dB",
                                      {-70.0f, -30.0f},
                                      -50.0f,
                                      &ControlValues::gate,
                                      "Moments where either layer is quieter than this are not measured."};
inline constexpr KnobColumn OUTPUT_KNOB{"Output", " dB", {-12.0f, 12.0f}, 0.0f, &ControlValues::output, "Output trim."};

// One MODE label.
struct ModeChoice {
  const char* text;
  std::int32_t mode;
  const char* help;
};
inline constexpr ModeChoice MODE_LABELS[] = {
    {"FOLLOW", 0, "Keep measuring and refit when a clearly better alignment shows up."},
    {"LEARN", 1, "Measure from now with equal weight, for example over one drop. Switch to HOLD to keep the result."},
    {"HOLD", 2, "Keep the current alignment. The display keeps measuring. The alignment is saved with the project."},
};

// [any-thread] The mode after a click on the label of `clicked`: LEARN clicked while LEARN is
// selected goes to HOLD; any other label selects itself.
std::int32_t mode_after_click(std::int32_t mode, std::int32_t clicked);

// [main-thread] Draws the panel in the available width, editing `values` and the help text.
void controls_panel(ControlValues& values, EditorUiState& state, const AnalysisReport& report);

}  // namespace tessel
