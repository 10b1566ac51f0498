#include "label.h"

#include <imgui_internal.h>

namespace tessel::kit {

void label(const char* text, float size, ImU32 colour, Family family) {
  FontScope font(family, size);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

CentredRow::CentredRow(float height) : top_(ImGui::GetCursorScreenPos().y), height_(height) {
  ImGui::BeginGroup();
  // The row's height, so the group spans it whatever the items' heights.
  ImGui::Dummy(ImVec2(0.0f, height));
}

CentredRow::~CentredRow() {
  // ImGui 1.86 takes an item's own top as its line's top, so a lowered item would seem to reach
  // below the row; centred items never do.
  ImGui::GetCurrentWindow()->DC.CursorMaxPos.y = top_ + height_;
  ImGui::EndGroup();
}

void CentredRow::next(float item_height, float gap) {
  ImGui::SameLine(0.0f, first_ ? 0.0f : gap);
  first_ = false;
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, IM_FLOOR(top_ + (height_ - item_height) * 0.5f)));
}

void CentredRow::next_at(float x, float item_height) {
  ImGui::SameLine(0.0f, 0.0f);
  first_ = false;
  ImGui::SetCursorScreenPos(ImVec2(x, IM_FLOOR(top_ + (height_ - item_height) * 0.5f)));
}

}  // namespace tessel::kit
