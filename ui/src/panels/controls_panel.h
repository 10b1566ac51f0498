// The controls card's content: the MODE row (with the SECTIONS stepper in the Advanced view) and a
// row of equal columns holding the knobs and the TIME OFFSET readout.
#pragma once

#include <cstdint>

#include "control_values.h"
#include "core/param_table.h"
#include "core/report.h"
#include "core/settings.h"
#include "editor_ui_state.h"
#include "kit/widget_types.h"

namespace tessel {

inline constexpr float KNOB_SIZE = 58.0f;
inline constexpr float SECTIONS_GAP = 30.0f;
inline constexpr const char* SECTIONS_HELP =
    "Most allpass sections the fit may use. Fewer is gentler; Tessel uses fewer when they are enough.";

// One knob column: the parameter it edits (its name, range and default are the table's), the
// unit its value box shows and its help text.
struct KnobColumn {
  ParamIndex param;
  const char* suffix;
  const char* help;
};

// [any-thread] A knob's travel over a parameter's range.
constexpr kit::Range knob_range(const ParamDef& p) { return {static_cast<float>(p.min), static_cast<float>(p.max)}; }

inline constexpr KnobColumn RESPONSE_KNOB{
    P_RESPONSE, " s", "Averaging time in FOLLOW. Longer is steadier; shorter follows switch-ups faster."};
inline constexpr KnobColumn LOW_KNOB{P_LOW, " Hz", "Lowest frequency the fit listens to."};
inline constexpr KnobColumn HIGH_KNOB{P_HIGH, " Hz", "Highest frequency the fit listens to."};
inline constexpr KnobColumn GATE_KNOB{P_GATE, " dB",
                                      "Moments where either layer is quieter than this are not measured."};
inline constexpr KnobColumn OUTPUT_KNOB{P_OUTPUT, " dB", "Output trim."};

inline constexpr ChoiceLabel MODE_LABELS[] = {
    {"FOLLOW", static_cast<std::int32_t>(Mode::Follow),
     "Keep measuring and refit when a clearly better alignment shows up."},
    {"LEARN", static_cast<std::int32_t>(Mode::Learn),
     "Measure from now with equal weight, for example over one drop. Switch to HOLD to keep the result."},
    {"HOLD", static_cast<std::int32_t>(Mode::Hold),
     "Keep the current alignment. The display keeps measuring. The alignment is saved with the project."},
};

// [any-thread] The mode after a click on the label of `clicked`: LEARN clicked while LEARN is
// selected goes to HOLD; any other label selects itself.
std::int32_t mode_after_click(std::int32_t mode, std::int32_t clicked);

// [main-thread] Draws the panel in the available width, editing `values` and the help text.
void controls_panel(ControlValues& values, EditorUiState& state, const AnalysisReport& report);

}  // namespace tessel
