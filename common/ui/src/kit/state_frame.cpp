/*
 * Paints around a widget whose state is known only after it has run. The constructor splits the
 * window's draw list and sends the widget to the front channel; the destructor reads the last
 * item's state and rectangle, fills the back channel, strokes the border in front and merges the
 * two. The framed widget must therefore still be the last item when the StateFrame is destroyed.
 */
#include "state_frame.h"

#include <imgui_internal.h>

#include "fonts.h"

namespace tessel::kit {

namespace {
constexpr float TOOLTIP_DELAY = 0.5f;  // seconds
constexpr float TOOLTIP_WIDTH = 500.0f;
}  // namespace

StateFrame::StateFrame() : draw_(ImGui::GetWindowDrawList()) {
  splitter_.Split(draw_, 2);
  splitter_.SetCurrentChannel(draw_, 1);
}

WidgetState StateFrame::last_item_state() {
  // Tested first because a held item is usually hovered too.
  if (ImGui::IsItemActive()) return WidgetState::Pressed;
  if (ImGui::IsItemHovered()) return WidgetState::Hovered;
  return WidgetState::Idle;
}

StateFrame::~StateFrame() {
  const StateLook look = state_look(last_item_state());
  const ImVec2 e(look.expansion, look.expansion);
  ImVec2 min = ImGui::GetItemRectMin();
  ImVec2 max = ImGui::GetItemRectMax();
  // ImGui's drag field reports its whole item; the frame is the part without the label.
  ImGuiContext& g = *GImGui;
  if (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_HasDisplayRect) {
    min = g.LastItemData.DisplayRect.Min;
    max = g.LastItemData.DisplayRect.Max;
  }
  const ImVec2 gmin(min.x - e.x, min.y - e.y);
  const ImVec2 gmax(max.x + e.x, max.y + e.y);
  splitter_.SetCurrentChannel(draw_, 0);
  // Without expansion the frame is no larger than the widget, whose own fill already covers it.
  if (look.expansion > 0.0f) draw_->AddRectFilled(gmin, gmax, look.fill, look.rounding);
  splitter_.SetCurrentChannel(draw_, 1);
  // Stroked inside the grown frame so the line stays within the widget's space.
  draw_->AddRect(ImVec2(gmin.x + 0.5f, gmin.y + 0.5f), ImVec2(gmax.x - 0.5f, gmax.y - 0.5f), look.border, look.rounding,
                 0, look.border_width);
  splitter_.Merge(draw_);
}

void hover_text(const char* text) {
  ImGuiContext& g = *GImGui;
  // The timer belongs to whichever item is hovered, so IsItemHovered ties it to the last one.
  if (!ImGui::IsItemHovered() || g.HoveredIdTimer < TOOLTIP_DELAY) return;
  FontScope body(Family::Proportional, BODY_SIZE);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(TOOLTIP_WIDTH);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace tessel::kit
