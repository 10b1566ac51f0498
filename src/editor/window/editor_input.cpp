#include "editor/window/editor_input.h"

#include <imgui_internal.h>

#include "editor/window/pugl_keys.h"

namespace tessel {

// ImGui reads the pointer once per frame: what came after a press that no frame has shown yet
// (a move, the release) waits for that frame, so a slow frame never loses where a click began
// nor a quick click altogether.
void EditorInput::move_pointer(ImGuiIO& io, ImVec2 p) {
  if (press_unseen_) {
    later_pointer_ = p;
    return;
  }
  io.MousePos = p;
  pointer_ = p;
}

void EditorInput::after_content() {
  key_mode_ = key_mode_after_frame();
  frame_saw_button_ = ImGui::IsAnyMouseDown();
}

EditorInput::KeyboardStep EditorInput::after_frame(ImGuiIO& io) {
  if (press_unseen_) {
    press_unseen_ = false;
    if (later_pointer_) {
      io.MousePos = *later_pointer_;
      pointer_ = later_pointer_;
      later_pointer_.reset();
    }
    for (int b = 0; b < 5; ++b) {
      if (later_release_[b]) io.MouseDown[b] = false;
      later_release_[b] = false;
    }
  }
  // Likewise a key: a tap whose release came before any frame saw the press is a press for this
  // frame and a release for the next.
  for (std::size_t k = 0; k < key_release_later_.size(); ++k)
    if (key_release_later_[k] && static_cast<int>(k) < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[k] = false;
  key_unseen_.reset();
  key_release_later_.reset();
  KeyboardStep step;
  step.take = key_mode_ != KeyMode::Off && clicked_;
  step.give_back = key_mode_ == KeyMode::Off;
  // A click ends with the first frame that shows every button up.
  if (clicked_ && !frame_saw_button_ && !press_unseen_) clicked_ = false;
  return step;
}

void EditorInput::release_pointer(ImGuiIO& io) {
  for (bool& b : later_release_) b = false;
  press_unseen_ = false;
  for (bool& b : io.MouseDown) b = false;
}

EditorInput::Outcome EditorInput::key(const PuglKeyEvent& k, ImGuiIO& io, bool system_alt) {
  Outcome out;
  out.key = true;
  KeyMods mods{(k.state & PUGL_MOD_CTRL) != 0, (k.state & PUGL_MOD_ALT) != 0 || system_alt,
               (k.state & PUGL_MOD_SUPER) != 0};
  const std::uint32_t lower = k.key >= 'A' && k.key <= 'Z' ? k.key - 'A' + 'a' : k.key;
  const std::size_t code = k.keycode % forwarded_.size();
  const bool press = k.type == PUGL_KEY_PRESS;
  // A release goes where its press went.
  out.kept = press ? editor_uses_key(key_kind(k.key), lower, mods, key_mode_) : !forwarded_[code];
  last_key_kept_ = out.kept;
  set_mods(io, k.state);
  const int index = imgui_key_index(k.key);
  // A release always reaches ImGui, so no key stays down there; after the frame that sees its
  // press.
  if (index >= 0 && index < IM_ARRAYSIZE(io.KeysDown) && (out.kept || !press)) {
    const auto i = static_cast<std::size_t>(index);
    if (press) {
      io.KeysDown[index] = true;
      key_unseen_[i] = true;
      key_release_later_[i] = false;
    } else if (key_unseen_[i]) {
      key_release_later_[i] = true;
    } else {
      io.KeysDown[index] = false;
    }
  }
  out.forward = !out.kept;
  forwarded_[code] = press && !out.kept;
  return out;
}

EditorInput::Outcome EditorInput::handle(const PuglEvent& e, ImGuiIO& io, bool system_alt) {
  Outcome out;
  switch (e.type) {
    case PUGL_MOTION:
      set_mods(io, e.motion.state);
      move_pointer(io, point(e.motion.x, e.motion.y));
      break;
    case PUGL_BUTTON_PRESS:
    case PUGL_BUTTON_RELEASE: {
      set_mods(io, e.button.state);
      const bool down = e.type == PUGL_BUTTON_PRESS;
      const std::uint32_t b = e.button.button;
      if (!down && b < 5 && press_unseen_) {
        // The press has not been drawn yet: the release waits for the frame that shows it.
        later_release_[b] = true;
        move_pointer(io, point(e.button.x, e.button.y));
        break;
      }
      io.MousePos = point(e.button.x, e.button.y);
      pointer_ = io.MousePos;
      if (b < 5) io.MouseDown[b] = down;
      if (down) {
        clicked_ = true;
        press_unseen_ = b < 5;
      }
      break;
    }
    case PUGL_SCROLL:
      io.MouseWheel += static_cast<float>(e.scroll.dy);
      io.MouseWheelH += static_cast<float>(e.scroll.dx);
      break;
    case PUGL_POINTER_OUT:
      // Another client took the pointer (a window manager's switcher, a host's dialog).
      if (e.crossing.mode == PUGL_CROSSING_GRAB) {
        for (bool& b : io.MouseDown) b = false;
        for (bool& b : later_release_) b = false;
        press_unseen_ = false;
      }
      if (!ImGui::IsAnyMouseDown()) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        pointer_.reset();
      }
      break;
    case PUGL_KEY_PRESS:
    case PUGL_KEY_RELEASE: return key(e.key, io, system_alt);
    case PUGL_TEXT:
      // The text of a key goes where its key went (the host makes its own from the key);
      // control characters come as key presses.
      if (last_key_kept_ && e.text.character >= 0x20 && e.text.character != 0x7F)
        io.AddInputCharacter(e.text.character);
      break;
    case PUGL_FOCUS_OUT:
      for (bool& k : io.KeysDown) k = false;
      key_unseen_.reset();
      key_release_later_.reset();
      io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
      for (bool& b : io.MouseDown) b = false;
      for (bool& b : later_release_) b = false;
      press_unseen_ = false;
      // The host took the keyboard back: keys under the pointer are the host's again.
      out.lost_keyboard = e.focus.mode == PUGL_CROSSING_NORMAL;
      break;
    default: break;
  }
  return out;
}

}  // namespace tessel
