#include "keyboard_focus.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace tessel::kit {

bool item_has_keyboard_focus() {
  const ImGuiContext& g = *GImGui;
  return g.NavId != 0 && g.NavId == g.LastItemData.ID && !g.NavDisableHighlight;
}

TabStops::TabStops() { ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true); }

TabStops::~TabStops() { ImGui::PopItemFlag(); }

void tab_from_focused_item() {
  ImGuiContext& g = *GImGui;
  // ImGui puts its navigation cursor on the first item when the window appears; until the user
  // has clicked or navigated, the first Tab goes to that first item rather than past it.
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  const ImGuiID used_key = ImHashStr("tessel.focus-used");
  const bool used = storage.GetBool(used_key) || !g.NavDisableHighlight ||
                    ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  storage.SetBool(used_key, used);
  if (!g.NavMoveScoringItems || !(g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) return;
  // Forward from the focused item instead of from the top (backward already starts there).
  if (g.NavTabbingDir == 0 && g.NavId != 0 && used) g.NavTabbingDir = +1;
  // Tab landing on a stop does not restore the navigation highlight by itself.
  g.NavDisableHighlight = false;
}

}  // namespace tessel::kit
