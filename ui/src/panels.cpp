#include "panels.h"

#include <imgui.h>

namespace tessel {

// The plots reserve their area so that the cards keep their final size.
void sum_level_display(const AnalysisReport&, float height) {
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, height));
}

void phase_display(const AnalysisReport&, float height) {
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, height));
}

}  // namespace tessel
