#include "panels.h"

#include <imgui.h>

namespace tessel {

void header_bar(ControlValues&, ui::View&, EditorUiState&) {}

void readouts(const ControlValues&, EditorUiState&) {}

// The plots reserve their area so that the cards keep their final size.
void sum_level_display(const AnalysisReport&, float height) {
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, height));
}

void phase_display(const AnalysisReport&, float height) {
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, height));
}

void controls_panel(ControlValues&, EditorUiState&, const AnalysisReport&) {}

}  // namespace tessel
