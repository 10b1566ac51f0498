// An ImGui context with the kit's look and no renderer, driven frame by frame with simulated
// mouse and keyboard input.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include "kit/theme.h"

namespace tessel::testing {

class HeadlessGui {
 public:
  // Key indices the tests press; any mapping serves, the kit asks ImGui for them.
  enum Key { KEY_LEFT = 1, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ESCAPE, KEY_TAB, KEY_ENTER, KEY_BACKSPACE, KEY_SPACE };

  explicit HeadlessGui(ImVec2 size = ImVec2(1040, 650), float scale = 1.0f) : saved_(ImGui::GetCurrentContext()) {
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigDragClickToInputText = true;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // as the editor's frame sets it
    io.DisplaySize = size;
    io.DeltaTime = 1.0f / 60.0f;
    kit::install_look(scale);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // the atlas a renderer would upload
    io.KeyMap[ImGuiKey_LeftArrow] = KEY_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = KEY_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = KEY_UP;
    io.KeyMap[ImGuiKey_DownArrow] = KEY_DOWN;
    io.KeyMap[ImGuiKey_Escape] = KEY_ESCAPE;
    io.KeyMap[ImGuiKey_Tab] = KEY_TAB;
    io.KeyMap[ImGuiKey_Enter] = KEY_ENTER;
    io.KeyMap[ImGuiKey_Backspace] = KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = KEY_SPACE;
  }
  ~HeadlessGui() {
    ImGui::DestroyContext(ctx_);
    ImGui::SetCurrentContext(saved_);
  }
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  ImGuiIO& io() { return ImGui::GetIO(); }

  // One frame with `body` inside a full-size window without padding; returns nothing, the
  // draw data stays readable until the next frame.
  void frame(const std::function<void()>& body) {
    time_ += 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    body();
    draw_list_ = ImGui::GetWindowDrawList();
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::Render();
  }
  // A frame of its own, for code that makes its windows itself.
  void raw_frame(const std::function<void()>& body) {
    ImGui::NewFrame();
    body();
    ImGui::Render();
  }

  void move(ImVec2 p) { io().MousePos = p; }
  void press(int button = 0) { io().MouseDown[button] = true; }
  void release(int button = 0) { io().MouseDown[button] = false; }
  void key(int k, bool down) { io().KeysDown[k] = down; }
  void shift(bool down) { io().KeyShift = down; }
  // Enough idle frames to end a double-click window between two clicks.
  void wait(const std::function<void()>& body, int frames = 40) {
    for (int i = 0; i < frames; ++i) frame(body);
  }

  // The last frame's vertices of the test window.
  const ImDrawList& draw_list() const { return *draw_list_; }

 private:
  ImGuiContext* saved_;
  ImGuiContext* ctx_;
  ImDrawList* draw_list_ = nullptr;
  float time_ = 0.0f;
};

}  // namespace tessel::testing
