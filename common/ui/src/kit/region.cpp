/*
 * Narrows the current ImGui window for the lifetime of a WidthLimit and adjusts its cursor for
 * explicit gaps. Both write ImGui's internal window fields directly. The same window must
 * therefore be current when a WidthLimit is destroyed, and nested limits must end in reverse
 * order.
 */
#include "region.h"

#include <imgui_internal.h>

#include <algorithm>

namespace tessel::kit {

WidthLimit::WidthLimit(float right, float clip_left, float clip_right) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  saved_work_right_ = w->WorkRect.Max.x;
  saved_content_right_ = w->ContentRegionRect.Max.x;
  w->WorkRect.Max.x = right;
  w->ContentRegionRect.Max.x = right;
  const ImVec2 clip_min = w->DrawList->GetClipRectMin();
  const ImVec2 clip_max = w->DrawList->GetClipRectMax();
  ImGui::PushClipRect(ImVec2(clip_left, clip_min.y), ImVec2(clip_right, clip_max.y), true);
}

WidthLimit::~WidthLimit() {
  ImGui::PopClipRect();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->WorkRect.Max.x = saved_work_right_;
  w->ContentRegionRect.Max.x = saved_content_right_;
}

void vspace(float h) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float item_bottom = w->DC.CursorPosPrevLine.y + w->DC.PrevLineSize.y;
  // With an item ending at 100 and a spacing of 8 the cursor stands at 108; vspace(12) then moves
  // it to 112, not 120. ImGui floors the cursor after an item, hence the same floor here.
  const bool after_item =
      w->DC.PrevLineSize.y > 0.0f && w->DC.CursorPos.y == IM_FLOOR(item_bottom + ImGui::GetStyle().ItemSpacing.y);
  w->DC.CursorPos.y = (after_item ? item_bottom : w->DC.CursorPos.y) + h;
  w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, w->DC.CursorPos.y);
}

}  // namespace tessel::kit
