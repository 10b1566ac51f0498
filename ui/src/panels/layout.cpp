#include "layout.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "card.h"
#include "controls_panel.h"
#include "header.h"
#include "kit/fonts.h"
#include "kit/keyboard_focus.h"
#include "kit/paint.h"
#include "kit/palette.h"
#include "kit/region.h"
#include "phase_display.h"
#include "readouts.h"
#include "sum_level_display.h"

namespace tessel {

namespace {

constexpr float CARD_INSET = 2.0f * (CARD_BORDER + CARD_MARGIN);
constexpr float SEPARATOR_SPACING = 6.0f;

bool any_pointer_down() {
  const ImGuiIO& io = ImGui::GetIO();
  for (bool down : io.MouseDown)
    if (down) return true;
  return false;
}

// A full-width line in the middle of a 6-point band, in the non-interactive border stroke. The
// band is the explicit space between the controls card and the help line: it replaces the item
// spacing on both sides.
void separator() {
  kit::vspace(0.0f);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  const float y = IM_FLOOR(p.y + SEPARATOR_SPACING * 0.5f);
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(p.x, y), ImVec2(p.x + w, y + 1.0f), kit::LINE);
  ImGui::Dummy(ImVec2(w, SEPARATOR_SPACING));
  kit::vspace(0.0f);
}

}  // namespace

void help_line(const EditorUiState& state) {
  kit::FontScope body(kit::Family::Proportional, kit::BODY_SIZE);
  ImGui::PushStyleColor(ImGuiCol_Text, kit::TEXT_MUTED);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(state.help_text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void layout(ControlValues& values, EditorUiState& state) {
  kit::paint_backdrop();
  // The central area: the backdrop reaches the window's edges, the content keeps clear of them.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float right = window->WorkRect.Max.x - EDGE_INSET_X;
  kit::WidthLimit inset(right, window->WorkRect.Min.x + EDGE_INSET_X, right);
  ImGui::Indent(EDGE_INSET_X);
  kit::vspace(EDGE_INSET_Y);
  state.help_text = DEFAULT_HELP;
  state.pointer_down = any_pointer_down();
  // Every control is a Tab stop, in drawing order.
  kit::tab_from_focused_item();
  kit::TabStops tab_stops;

  kit::vspace(2.0f);
  kit::View view = state.view;
  header_bar(values, view, state);
  state.view = view;
  kit::vspace(6.0f);

  // Middle row, items aligned to its top.
  const float row_y = ImGui::GetCursorPosY();
  const ImRect left = card({READOUTS_WIDTH, MIDDLE_ROW_HEIGHT}, [&](float) { readouts(values, state); });
  ImGui::SameLine(0.0f, 4.0f);
  ImGui::SetCursorPosY(row_y);
  const float plots_width = std::max(0.0f, ImGui::GetContentRegionAvail().x - CARD_INSET);
  // Readouts taller than the plots (every line of them filled) make the row taller; both cards
  // end on the same line.
  const float row_height = std::max(MIDDLE_ROW_HEIGHT, left.GetHeight() - CARD_INSET);
  card({plots_width, row_height}, [&](float) {
    if (state.view == kit::View::Advanced) {
      // 190 + 4 + 124 fills the same 318 points as the Main view.
      sum_level_display(state.last_report, SUM_HEIGHT_ADVANCED, state.help_text);
      kit::vspace(4.0f);
      phase_display(state.last_report, PHASE_HEIGHT);
    } else {
      sum_level_display(state.last_report, SUM_HEIGHT_MAIN, state.help_text);
    }
  });
  kit::vspace(6.0f);

  const float controls_width = std::max(0.0f, ImGui::GetContentRegionAvail().x - CARD_INSET);
  card({controls_width, 0.0f}, [&](float) { controls_panel(values, state, state.last_report); });
  separator();
  help_line(state);
  ImGui::Unindent(EDGE_INSET_X);
}

}  // namespace tessel
