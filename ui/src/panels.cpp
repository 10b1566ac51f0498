#include "panels.h"

#include <imgui.h>

namespace tessel {

void header_bar(ControlValues&, ui::View&, EditorUiState&) {}

void readouts(const ControlValues&, EditorUiState&) {}

void controls_panel(ControlValues&, EditorUiState&, const AnalysisReport&) {}

}  // namespace tessel
