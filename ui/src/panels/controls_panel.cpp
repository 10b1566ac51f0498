/*
 * Draws the mode labels, the sections stepper and a row of equal columns, editing the parameters
 * in place. controls_panel runs mode_row first, then places one knob_column per table entry and
 * the time offset readout last. state.view decides whether the stepper and the three extra knobs
 * appear. Hovered or focused controls overwrite state.help_text, so the panel has to run after
 * layout resets that text and before help_line shows it.
 */
#include "controls_panel.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "kit/caption.h"
#include "kit/fonts.h"
#include "kit/knob.h"
#include "kit/label.h"
#include "kit/palette.h"
#include "kit/region.h"
#include "kit/selectable_label.h"
#include "kit/theme.h"
#include "readouts.h"

namespace tessel {

namespace {

constexpr float MODE_TEXT_SIZE = 14.0f;
constexpr const char* MINUS = "\xE2\x88\x92";  // U+2212

void mode_row(ControlValues& values, EditorUiState& state) {
  const float height = kit::selectable_size("FOLLOW", MODE_TEXT_SIZE).y;
  kit::CentredRow row(height);
  row.next(11.0f);
  kit::caption("MODE");
  // The loop compares each label with this copy, taken before any click, so the highlight stays
  // consistent across the row and a click shows from the next frame.
  const std::int32_t shown = values.step(P_MODE);
  std::int32_t mode = shown;
  for (const ChoiceLabel& m : MODE_LABELS) {
    row.next(height);
    const kit::Interaction r = kit::selectable_label(m.text, shown == m.index, MODE_TEXT_SIZE);
    if (r.clicked) mode = mode_after_click(shown, m.index);
    if (r.hovered || r.has_focus) state.help_text = m.help;
  }
  values[P_MODE] = static_cast<float>(mode);
  if (state.view != kit::View::Advanced) return;

  row.next(11.0f, SECTIONS_GAP);
  kit::caption("SECTIONS");
  row.next(height);
  const kit::Interaction minus = kit::push_button(MINUS, MODE_TEXT_SIZE);
  if (minus.hovered || minus.has_focus) state.help_text = SECTIONS_HELP;
  constexpr auto FEWEST = static_cast<std::int32_t>(PARAM_DEFS[P_SECTIONS].min);
  constexpr auto MOST = static_cast<std::int32_t>(PARAM_DEFS[P_SECTIONS].max);
  std::int32_t sections = values.step(P_SECTIONS);
  const std::string count = std::to_string(std::clamp(sections, FEWEST, MOST));
  row.next(kit::text_size(kit::Family::Monospace, MODE_TEXT_SIZE, count.c_str()).y);
  kit::label(count.c_str(), MODE_TEXT_SIZE, kit::TEXT, kit::Family::Monospace);
  row.next(height);
  const kit::Interaction plus = kit::push_button("+", MODE_TEXT_SIZE);
  if (plus.hovered || plus.has_focus) state.help_text = SECTIONS_HELP;
  // Clicks are applied after both buttons are drawn, and the limits come from the table: at MOST a
  // click on plus changes nothing.
  if (minus.clicked && sections > FEWEST) --sections;
  if (plus.clicked && sections < MOST) ++sections;
  values[P_SECTIONS] = static_cast<float>(sections);
}

void knob_column(const KnobColumn& k, ControlValues& values, EditorUiState& state) {
  const ParamDef& p = PARAM_DEFS[k.param];
  const kit::Interaction r = kit::labeled_knob(p.name, values[k.param], knob_range(p), static_cast<float>(p.def),
                                               k.suffix, KNOB_SIZE, kit::ACCENT, true);
  if (r.hovered || r.has_focus) state.help_text = k.help;
}

}  // namespace

// The literals must agree with the indices in MODE_LABELS. With mode 1, a click on 1 gives 2 and a
// click on 0 gives 0; with mode 2, a click on 2 keeps 2.
std::int32_t mode_after_click(std::int32_t mode, std::int32_t clicked) {
  return clicked == 1 && mode == 1 ? 2 : clicked;
}

void controls_panel(ControlValues& values, EditorUiState& state, const AnalysisReport& report) {
  mode_row(values, state);
  kit::vspace(4.0f);

  const bool advanced = state.view == kit::View::Advanced;
  static constexpr const KnobColumn* MAIN_KNOBS[] = {&RESPONSE_KNOB, &OUTPUT_KNOB};
  static constexpr const KnobColumn* ADVANCED_KNOBS[] = {&RESPONSE_KNOB, &LOW_KNOB, &HIGH_KNOB, &GATE_KNOB,
                                                         &OUTPUT_KNOB};
  const KnobColumn* const* knobs = advanced ? ADVANCED_KNOBS : MAIN_KNOBS;
  const int knob_count = advanced ? 5 : 2;
  const int n = knob_count + 1;  // and TIME OFFSET
  const float s = ImGui::GetStyle().ItemSpacing.x;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // n columns leave n - 1 gaps: with 600 points available, a spacing of 9 and n = 3, each column
  // gets (600 - 18) / 3 = 194 and the last ends at 2 * 203 + 194 = 600.
  const float width = (ImGui::GetContentRegionAvail().x - static_cast<float>(n - 1) * s) / static_cast<float>(n);
  ImGui::BeginGroup();
  for (int i = 0; i < n; ++i) {
    const float x = origin.x + static_cast<float>(i) * (width + s);
    // Ending a group moves the cursor below it, so each column is put back at the row's top.
    ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
    ImGui::BeginGroup();
    {
      // Each column wraps at its own width; drawing may use half the gap on either side.
      kit::WidthLimit limit(x + width, x - s * 0.5f, x + width + s * 0.5f);
      if (i < knob_count)
        knob_column(*knobs[i], values, state);
      else
        time_offset_readout(report);
    }
    ImGui::EndGroup();
  }
  ImGui::EndGroup();
}

}  // namespace tessel
