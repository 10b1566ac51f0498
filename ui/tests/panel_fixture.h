// The editor's layout on a headless context, as the editor's frame runs it: the edited values
// start from the current ones each frame and the host takes every edit at once. The text the
// frame drew is logged, and any control can be found by its identity.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "common/ui/tests/support/headless_gui.h"
#include "panels/control_values.h"
#include "panels/editor_ui_state.h"
#include "panels/layout.h"

namespace tessel::testing {

struct PanelFixture {
  explicit PanelFixture(ImVec2 size = ImVec2(1040, 650)) : gui(size) {}

  HeadlessGui gui;
  ControlValues values;  // the parameters as the host holds them
  EditorUiState state;
  std::string text;  // every text the last frame drew, in drawing order

  void frame(const std::function<void()>& before = {}) {
    gui.frame([&] {
      if (before) before();
      ControlValues edited = values;
      ImGui::LogToBuffer();
      layout(edited, state);
      text = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
      values = edited;
    });
  }
  // Several frames, e.g. to let the double-click time pass.
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // Where the control with identity `name` (inside `scope` if given, e.g. a knob's label) was
  // drawn: the navigation cursor is put on it for one frame, and ImGui records its rectangle.
  ImRect rect_of(const char* name, const char* scope = nullptr) {
    ImGuiID id = 0;
    ImRect r;
    frame([&] {
      if (scope) ImGui::PushID(scope);
      id = ImGui::GetID(name);
      if (scope) ImGui::PopID();
      ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    });
    if (GImGui->NavId == id) r = ImGui::WindowRectRelToAbs(GImGui->NavWindow, GImGui->NavWindow->NavRectRel[0]);
    frame([] { GImGui->NavId = 0; });
    return r;
  }
  static ImVec2 centre(const ImRect& r) { return r.GetCenter(); }

  void hover(ImVec2 p) {
    gui.move(p);
    frame();
  }
  void click(ImVec2 p) {
    gui.move(p);
    frame();
    gui.press();
    frame();
    gui.release();
    frame();
  }
  void double_click(ImVec2 p) {
    frames(40);  // no double-click with an earlier press
    gui.move(p);
    frame();
    for (int i = 0; i < 2; ++i) {
      gui.press();
      frame();
      gui.release();
      frame();
    }
  }
  void tap(int key) {
    gui.key(key, true);
    frame();
    gui.key(key, false);
    frame();
  }
  bool shows(const std::string& s) const { return text.find(s) != std::string::npos; }
};

}  // namespace tessel::testing
