/*
 * Draws the MAIN / ADVANCED switch from its own selectable label and writes a clicked page into
 * the caller's `view`. The label places an InvisibleButton for input, reads its state and paints
 * over its rectangle; unselected and at rest it shows the text alone. The button must remain the
 * last item until hover_text has tested it.
 */
#include "view_selector.h"

#include <imgui_internal.h>

#include "fonts.h"
#include "palette.h"
#include "state_frame.h"
#include "theme.h"

namespace tessel::ui {

bool selectable_label(const char* text, bool selected, const char* hover) {
  FontScope small(Family::Proportional, 12.0f);
  const ImVec2 ts = ImGui::CalcTextSize(text);
  const ImVec2 size(ts.x + 2.0f * BUTTON_MARGIN.x, ts.y + 2.0f * BUTTON_MARGIN.y);
  // The text is also the ID, so two labels with the same text need different ID scopes.
  const bool clicked = ImGui::InvisibleButton(text, size);
  const WidgetState state = StateFrame::last_item_state();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  if (selected || state != WidgetState::Idle) {
    const StateLook look = state_look(state);
    const ImVec2 gmin(min.x - look.expansion, min.y - look.expansion);
    const ImVec2 gmax(max.x + look.expansion, max.y + look.expansion);
    // Selection overrides the state's fill but not its border, so a selected label still reacts to
    // the pointer.
    draw.AddRectFilled(gmin, gmax, selected ? ACCENT_DIM : look.fill, look.rounding);
    draw.AddRect(ImVec2(gmin.x + 0.5f, gmin.y + 0.5f), ImVec2(gmax.x - 0.5f, gmax.y - 0.5f), look.border, look.rounding,
                 0, look.border_width);
  }
  draw.AddText(ImVec2(min.x + BUTTON_MARGIN.x, min.y + BUTTON_MARGIN.y), TEXT, text);
  if (hover) hover_text(hover);
  return clicked;
}

void view_selector(View& view) {
  ImGui::BeginGroup();
  if (selectable_label("MAIN", view == View::Main, VIEW_MAIN_HELP)) view = View::Main;
  ImGui::SameLine();
  if (selectable_label("ADVANCED", view == View::Advanced, VIEW_ADVANCED_HELP)) view = View::Advanced;
  ImGui::EndGroup();
}

}  // namespace tessel::ui
