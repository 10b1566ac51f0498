// Records the kit's widgets take and give back.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace tessel::kit {

// The editor's page.
enum class View : std::uint8_t { Main = 0, Advanced = 1 };

// An inclusive value range, min < max.
struct Range {
  float min;
  float max;
};

// What a widget did in this frame.
struct Interaction {
  ImGuiID id = 0;
  bool hovered = false;
  bool has_focus = false;  // keyboard focus
  bool drag_started = false;
  bool dragged = false;
  bool clicked = false;
  bool double_clicked = false;
  ImVec2 min{0, 0};
  ImVec2 max{0, 0};
};

}  // namespace tessel::kit
