// The keyboard between the editor's window and the host's: taken only while a control that needs
// keys has it, handed back to whoever had it, and every key the editor does not keep passed on to
// the host's window.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

namespace tessel {

#if defined(_WIN32)
// A keystroke message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP) as the window got it.
struct Keystroke {
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};
#else
// A key event as the window got it; `state` holds X's modifier masks.
struct Keystroke {
  bool release = false;
  unsigned keycode = 0;
  unsigned state = 0;
  Time time = 0;
  int x = 0, y = 0, x_root = 0, y_root = 0;
};
#endif

class KeyboardFocus {
 public:
#if defined(_WIN32)
  void attach(HWND window) { window_ = window; }
#else
  void attach(Display* display, Window window) {
    display_ = display;
    window_ = window;
  }
  // [main-thread] X11 sends keys to the deepest window under the pointer that asks for them:
  // while the editor does not hold the keyboard it does not ask, so they reach the host's window.
  void select_keys(bool on);
#endif
  bool taken() const { return taken_; }
  // [main-thread] The editor's window takes the keyboard; whoever had it is remembered.
  void take();
  // [main-thread] The keyboard goes back to whoever had it, if the editor's window still has it.
  void give_back();
  // [main-thread] The host took the keyboard back on its own.
  void lost();
  // [main-thread] A key the editor does not keep, on to the host.
  void forward(const Keystroke& key) const;

 private:
  bool taken_ = false;
#if defined(_WIN32)
  HWND window_ = nullptr;
  HWND previous_ = nullptr;
#else
  Window parent() const;
  Display* display_ = nullptr;
  Window window_ = 0;
  Window previous_ = 0;
#endif
};

}  // namespace tessel
