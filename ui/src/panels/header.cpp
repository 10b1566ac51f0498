/*
 * Lays out one row in two halves: the mark, titles and view switch run from the left, while LISTEN
 * and BYPASS start at a position computed from their total width. A view click changes only the
 * caller's copy, whereas LISTEN and BYPASS are written to values here.
 */
#include "header.h"

#include <imgui.h>

#include <algorithm>

#include "kit/caption.h"
#include "kit/fonts.h"
#include "kit/label.h"
#include "kit/palette.h"
#include "kit/selectable_label.h"
#include "kit/view_selector.h"

namespace tessel {

namespace {

constexpr float CAPTION_SIZE = 11.0f;
constexpr float SUBTITLE_SIZE = 12.0f;
constexpr float VIEW_GAP = 14.0f;

}  // namespace

void header_bar(ControlValues& values, kit::View& view, EditorUiState& state) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float label_h = kit::selectable_size("SUM", MONITOR_TEXT_SIZE).y;
  const float height = std::max({LOGO_HEIGHT, TITLE_SIZE, label_h});
  // Read before the row draws anything, since items move the cursor and change the space left.
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  kit::CentredRow row(height);

  row.next(LOGO_HEIGHT);
  ImGui::Dummy(ImVec2(LOGO_WIDTH, LOGO_HEIGHT));
  ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), kit::ACCENT, 1.0f);
  row.next(TITLE_SIZE);
  kit::label("TESSEL", TITLE_SIZE, kit::TEXT, kit::Family::Medium);
  row.next(SUBTITLE_SIZE);
  kit::label("LAYER ALIGN", SUBTITLE_SIZE, kit::TEXT_MUTED);
  row.next(kit::selectable_size("MAIN", 12.0f).y, VIEW_GAP);
  kit::view_selector(view);

  // The monitoring group is laid out from the right edge leftwards: BYPASS always ends there.
  float width = kit::text_size(kit::Family::Proportional, CAPTION_SIZE, "LISTEN").x;
  // This sum has to mirror the items drawn below: six items with five gaps, three counted here and
  // two in the next line. An item added on one side only would shift BYPASS off the edge.
  for (const ChoiceLabel& l : LISTEN_LABELS) width += spacing + kit::selectable_size(l.text, MONITOR_TEXT_SIZE).x;
  width += 2.0f * spacing + HEADER_SEPARATOR_WIDTH + kit::selectable_size("BYPASS", MONITOR_TEXT_SIZE).x;
  row.next_at(right - width, CAPTION_SIZE);
  kit::caption("LISTEN");
  std::int32_t listen = values.step(P_LISTEN);
  for (const ChoiceLabel& l : LISTEN_LABELS) {
    row.next(label_h);
    const kit::Interaction r = kit::selectable_label(l.text, values.step(P_LISTEN) == l.index, MONITOR_TEXT_SIZE);
    // The choice is held back until after the loop, so each label is compared with the same old
    // value.
    if (r.clicked) listen = l.index;
    if (r.hovered || r.has_focus) state.help_text = l.help;
  }
  values[P_LISTEN] = static_cast<float>(listen);
  row.next(height);
  ImGui::Dummy(ImVec2(HEADER_SEPARATOR_WIDTH, height));
  const ImVec2 sep = ImGui::GetItemRectMin();
  // Centres a one-point line in the gap: with sep.x at 100 and a width of 6 it runs from 102.5 to
  // 103.5.
  const float x = sep.x + HEADER_SEPARATOR_WIDTH * 0.5f - 0.5f;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x, sep.y), ImVec2(x + 1.0f, sep.y + height), kit::LINE);
  row.next(label_h);
  // BYPASS explains itself in a tooltip, not in the help line.
  if (kit::selectable_label("BYPASS", values.on(P_BYPASS), MONITOR_TEXT_SIZE, BYPASS_TOOLTIP).clicked)
    values[P_BYPASS] = values.on(P_BYPASS) ? 0.0f : 1.0f;
}

}  // namespace tessel
