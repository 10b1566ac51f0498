#include "editor/window/keyboard_handover.h"

namespace tessel {

#if defined(_WIN32)

void KeyboardFocus::take() {
  previous_ = SetFocus(window_);
  taken_ = GetFocus() == window_;
}

void KeyboardFocus::give_back() {
  if (!taken_) return;
  taken_ = false;
  if (GetFocus() == window_) SetFocus(previous_ && IsWindow(previous_) ? previous_ : GetParent(window_));
  previous_ = nullptr;
}

void KeyboardFocus::lost() { taken_ = false; }

// The keystroke is posted to the top-level window of the host's window, whatever had the keyboard
// before: an embedding window in between need not pass keys on (most do not), while a host's
// top-level sees the keys of its whole window. The host's loop translates the posted keystroke
// itself (TranslateAccelerator, TranslateMessage), so its characters and menu keys come from it
// once; the characters our own window got for the key are dropped (Win32WindowHook).
void KeyboardFocus::forward(const Keystroke& k) const {
  switch (k.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: break;
    default: return;
  }
  if (HWND top = GetAncestor(window_, GA_ROOT); top && top != window_) PostMessageA(top, k.message, k.wparam, k.lparam);
}

#else

void KeyboardFocus::take() {
  Window prev = 0;
  int revert = RevertToParent;
  XGetInputFocus(display_, &prev, &revert);
  previous_ = prev;
  select_keys(true);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  taken_ = true;
}

void KeyboardFocus::give_back() {
  if (!taken_) return;
  taken_ = false;
  select_keys(false);
  Window now = 0;
  int revert = 0;
  XGetInputFocus(display_, &now, &revert);
  if (now == window_) {
    const Window back = previous_ > PointerRoot ? previous_ : parent();
    XSetInputFocus(display_, back, RevertToParent, CurrentTime);
  }
  previous_ = 0;
}

void KeyboardFocus::lost() {
  if (!taken_) return;
  taken_ = false;
  select_keys(false);
}

void KeyboardFocus::select_keys(bool on) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, window_, &a)) return;
  long mask = a.your_event_mask & ~(KeyPressMask | KeyReleaseMask);
  if (on) mask |= KeyPressMask | KeyReleaseMask;
  XSelectInput(display_, window_, mask);
}

Window KeyboardFocus::parent() const {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(display_, window_, &root, &parent, &children, &n) == 0) return 0;
  if (children) XFree(children);
  return parent;
}

void KeyboardFocus::forward(const Keystroke& k) const {
  XEvent e{};
  e.xkey.type = k.release ? KeyRelease : KeyPress;
  e.xkey.display = display_;
  e.xkey.window = parent();
  e.xkey.root = DefaultRootWindow(display_);
  e.xkey.time = k.time;
  e.xkey.x = k.x;
  e.xkey.y = k.y;
  e.xkey.x_root = k.x_root;
  e.xkey.y_root = k.y_root;
  e.xkey.state = k.state;
  e.xkey.keycode = k.keycode;
  e.xkey.same_screen = True;
  if (e.xkey.window) XSendEvent(display_, e.xkey.window, True, k.release ? KeyReleaseMask : KeyPressMask, &e);
}

#endif

}  // namespace tessel
