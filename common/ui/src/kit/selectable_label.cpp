/*
 * Draws a clickable text over an ImGui InvisibleButton and reports what happened to it in this
 * frame. Both public widgets go through text_button, which lays out the item, reads its state and
 * then paints fill, border, focus outline and text by hand. The queries after the button refer to
 * ImGui's last item, so no other item may come between them.
 */
#include "selectable_label.h"

#include <imgui_internal.h>

#include "fonts.h"
#include "keyboard_focus.h"
#include "palette.h"
#include "state_frame.h"
#include "theme.h"

namespace tessel::kit {

namespace {

Interaction text_button(const char* text, bool selected, float size, const char* hover, bool button_look) {
  FontScope font(Family::Proportional, size);
  const ImVec2 ts = ImGui::CalcTextSize(text);
  const ImVec2 box(ts.x + 2.0f * BUTTON_MARGIN.x, ts.y + 2.0f * BUTTON_MARGIN.y);
  Interaction out;
  out.clicked = ImGui::InvisibleButton(text, box);
  out.id = ImGui::GetItemID();
  out.hovered = ImGui::IsItemHovered();
  out.has_focus = item_has_keyboard_focus();
  out.min = ImGui::GetItemRectMin();
  out.max = ImGui::GetItemRectMax();
  const WidgetState state = StateFrame::last_item_state();
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  // An unselected label at rest paints no box; a push button does.
  if (selected || button_look || state != WidgetState::Idle) {
    const StateLook look = state_look(state);
    // The growth is paint only: the item keeps its size, so neighbours don't move on hover.
    const ImVec2 gmin(out.min.x - look.expansion, out.min.y - look.expansion);
    const ImVec2 gmax(out.max.x + look.expansion, out.max.y + look.expansion);
    // Selection replaces the fill alone; the border still follows the state.
    draw.AddRectFilled(gmin, gmax, selected ? ACCENT_DIM : look.fill, look.rounding);
    draw.AddRect(ImVec2(gmin.x + 0.5f, gmin.y + 0.5f), ImVec2(gmax.x - 0.5f, gmax.y - 0.5f), look.border, look.rounding,
                 0, look.border_width);
  }
  if (out.has_focus)
    draw.AddRect(ImVec2(out.min.x - 1.5f, out.min.y - 1.5f), ImVec2(out.max.x + 1.5f, out.max.y + 1.5f), ACCENT, 3.0f,
                 0, 1.0f);
  // Through ImGui's text path, so that a text log of the frame carries it too.
  ImGui::PushStyleColor(ImGuiCol_Text, TEXT);
  // RenderText adds no item, so hover_text below still tests the button.
  ImGui::RenderText(ImVec2(out.min.x + BUTTON_MARGIN.x, out.min.y + BUTTON_MARGIN.y), text);
  ImGui::PopStyleColor();
  if (hover) hover_text(hover);
  return out;
}

}  // namespace

Interaction selectable_label(const char* text, bool selected, float size, const char* hover) {
  return text_button(text, selected, size, hover, false);
}

Interaction push_button(const char* text, float size) { return text_button(text, false, size, nullptr, true); }

// Must stay the same sum as the box in text_button: a text 40 points wide gives 40 + 2 × 12 = 64.
ImVec2 selectable_size(const char* text, float size) {
  const ImVec2 ts = text_size(Family::Proportional, size, text);
  return ImVec2(ts.x + 2.0f * BUTTON_MARGIN.x, ts.y + 2.0f * BUTTON_MARGIN.y);
}

}  // namespace tessel::kit
