/*
 * Draws text in a small muted style, with font and colour changes undone before it returns.
 */
#include "caption.h"

#include <imgui.h>

#include "fonts.h"
#include "palette.h"

namespace tessel::kit {

void caption(const char* text) {
  FontScope small(Family::Proportional, 11.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, TEXT_MUTED);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

}  // namespace tessel::kit
