// The kit's look on an ImGui context: fonts, colours, spacing and the widget state looks.
#pragma once

#include <imgui.h>

namespace tessel::kit {

// [main-thread] Installs fonts and style on the current context. Called once per window
// creation, before the first frame; pixels_per_point is the window's scale factor.
void install_look(float pixels_per_point = 1.0f);

// The look of an interactive widget in one state. ImGui draws the fills of its own widgets; the
// border and the expansion are drawn by the kit (draw_state_frame).
enum class WidgetState { NonInteractive, Idle, Hovered, Pressed, Open };

struct StateLook {
  ImU32 fill;
  ImU32 border;
  float border_width;
  ImU32 foreground;
  float foreground_width;
  float rounding;
  float expansion;
};

// [any-thread]
StateLook state_look(WidgetState state);

// Item spacing and button margin of the look (points).
inline const ImVec2 ITEM_SPACING{10.0f, 8.0f};
inline const ImVec2 BUTTON_MARGIN{12.0f, 6.0f};
inline constexpr float RESIZE_CORNER = 12.0f;

}  // namespace tessel::kit
