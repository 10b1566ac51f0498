/*
 * Draws the two page labels as one ImGui group, shows the current page's label as selected and
 * writes a clicked page into the caller's `view`.
 */
#include "view_selector.h"

#include <imgui.h>

#include "selectable_label.h"

namespace tessel::kit {

void view_selector(View& view) {
  ImGui::BeginGroup();
  if (selectable_label("MAIN", view == View::Main, 12.0f, VIEW_MAIN_HELP).clicked) view = View::Main;
  ImGui::SameLine();
  if (selectable_label("ADVANCED", view == View::Advanced, 12.0f, VIEW_ADVANCED_HELP).clicked) view = View::Advanced;
  ImGui::EndGroup();
}

}  // namespace tessel::kit
