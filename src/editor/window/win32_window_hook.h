// Windows only: the editor's procedure in front of pugl's on the editor's window. It ends drags
// when the pointer or the keyboard is taken away, keeps the keystroke being handled so a key the
// editor does not keep can be passed on as it came, and drops the characters of such a key.
#pragma once

#include <windows.h>

#include <functional>

#include "editor/window/keyboard_handover.h"

namespace tessel {

class Win32WindowHook {
 public:
  // [main-thread] In front of the window's procedure until remove() or the window's end.
  // `pointer_lost` runs when the pointer's capture or the keyboard went elsewhere: every drag ends.
  void install(HWND window, std::function<void()> pointer_lost);
  void remove();

  // [main-thread] The keystroke message being handled (message 0 outside one).
  const Keystroke& keystroke() const { return current_; }
  // [main-thread] Whether the characters the key being handled makes reach the editor: not when
  // the key went on to the host, whose own translation of it makes its characters.
  void pass_characters(bool pass) { pass_characters_ = pass; }

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  HWND window_ = nullptr;
  std::function<void()> pointer_lost_;
  WNDPROC pugl_proc_ = nullptr;
  Keystroke current_;
  bool button_up_ = false;
  bool pass_characters_ = true;
};

}  // namespace tessel
