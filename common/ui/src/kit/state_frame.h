// The per-state border and expansion of the look around an ImGui widget that draws its own fill.
#pragma once

#include <imgui.h>

#include "theme.h"

namespace tessel::kit {

// [main-thread] Opened just before an ImGui widget and closed right after it: the widget is drawn
// in front; behind it the frame grows by the state's expansion in the state's fill, and the
// state's border is stroked around the grown frame.
class StateFrame {
 public:
  StateFrame();
  ~StateFrame();
  StateFrame(const StateFrame&) = delete;
  StateFrame& operator=(const StateFrame&) = delete;
  // The state of the widget just drawn.
  static WidgetState last_item_state();

 private:
  ImDrawListSplitter splitter_;
  ImDrawList* draw_;
};

// [main-thread] Shows `text` in a tooltip (Body style, at most 500 points wide) once the last
// item has been hovered for the toolkit's hover delay.
void hover_text(const char* text);

}  // namespace tessel::kit
