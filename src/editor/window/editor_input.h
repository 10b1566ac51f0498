// pugl's input events for ImGui, without a window: the pointer held back until a frame has shown a
// press, keys kept by the editor or passed on to the host, and when the editor's window should
// hold the keyboard. The window feeds it events and asks it after each frame.
#pragma once

#include <imgui.h>

#include <bitset>
#include <cstdint>
#include <optional>

#include "editor/window/editor_keys.h"

extern "C" {
#include <pugl/pugl.h>
}

namespace tessel {

class EditorInput {
 public:
  explicit EditorInput(float scale) : scale_(scale > 0.0f ? scale : 1.0f) {}

  // What became of one event.
  struct Outcome {
    bool key = false;            // a key press or release
    bool kept = true;            // the key stays with the editor
    bool forward = false;        // the key goes on to the host's window
    bool lost_keyboard = false;  // the host took the keyboard back
  };

  // [main-thread] One pugl event onto the current ImGui context. `system_alt` says a system
  // keystroke (Windows' WM_SYSKEYDOWN) is Alt's even if the key state has not caught up.
  Outcome handle(const PuglEvent& e, ImGuiIO& io, bool system_alt = false);

  // [main-thread] Inside the frame, right after its content, on the frame's context.
  void after_content();
  // What the window does with the keyboard after a frame: take it when a click gave a control
  // that needs keys the keyboard, give it back once nothing in the editor needs keys.
  struct KeyboardStep {
    bool take = false;
    bool give_back = false;
  };
  // [main-thread] After the frame, on its context: what came after a press the frame showed
  // reaches ImGui now, and the keyboard's owner for the frames to come.
  KeyboardStep after_frame(ImGuiIO& io);
  KeyMode key_mode() const { return key_mode_; }

  // [main-thread] Every drag ends: the buttons are up for the next frame.
  void release_pointer(ImGuiIO& io);
  // [main-thread] A press the frames have not shown yet, or a drag or typing that animates.
  bool press_unseen() const { return press_unseen_; }
  // [main-thread] The last pointer position seen, in points, unrounded.
  std::optional<ImVec2> pointer() const { return pointer_; }

 private:
  ImVec2 point(double x, double y) const {
    return ImVec2(static_cast<float>(x) / scale_, static_cast<float>(y) / scale_);
  }
  void move_pointer(ImGuiIO& io, ImVec2 p);
  Outcome key(const PuglKeyEvent& k, ImGuiIO& io, bool system_alt);

  float scale_;
  std::optional<ImVec2> pointer_;
  bool frame_saw_button_ = false;
  bool press_unseen_ = false;
  bool later_release_[5] = {};
  std::optional<ImVec2> later_pointer_;
  bool clicked_ = false;
  KeyMode key_mode_ = KeyMode::Off;
  bool last_key_kept_ = true;
  std::bitset<512> forwarded_;
  // Keys pressed since the last frame, and their releases held back until a frame has seen them.
  std::bitset<512> key_unseen_, key_release_later_;
};

}  // namespace tessel
