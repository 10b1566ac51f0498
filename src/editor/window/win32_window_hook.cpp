#include "editor/window/win32_window_hook.h"

#include <utility>

#include "editor/window/editor_gl_context.h"

namespace tessel {

namespace {

constexpr const char* WINDOW_PROP = "TesselEditorWindow";

bool is_keystroke(UINT msg) {
  return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
}

bool is_character(UINT msg) {
  return msg == WM_CHAR || msg == WM_DEADCHAR || msg == WM_SYSCHAR || msg == WM_SYSDEADCHAR;
}

}  // namespace

void Win32WindowHook::install(HWND window, std::function<void()> pointer_lost) {
  window_ = window;
  pointer_lost_ = std::move(pointer_lost);
  SetPropA(window_, WINDOW_PROP, this);
  pugl_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32WindowHook::procedure)));
}

void Win32WindowHook::remove() {
  if (!pugl_proc_ || !IsWindow(window_)) return;
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pugl_proc_));
  RemovePropA(window_, WINDOW_PROP);
  pugl_proc_ = nullptr;
}

LRESULT CALLBACK Win32WindowHook::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = static_cast<Win32WindowHook*>(GetPropA(hwnd, WINDOW_PROP));
  if (!self || !self->pugl_proc_) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CAPTURECHANGED:
      // Our own release of the capture at a button's release is not a loss.
      if (reinterpret_cast<HWND>(lp) != hwnd && !self->button_up_) self->pointer_lost_();
      break;
    case WM_KILLFOCUS: self->pointer_lost_(); break;
    default: break;
  }
  // Alt+letter is the host's menus' (its own translation of the keystroke made it there); other
  // characters follow their key.
  if (is_character(msg) && (msg == WM_SYSCHAR || msg == WM_SYSDEADCHAR || !self->pass_characters_)) return 0;
  // pugl leaves no context current after painting; the host's comes back.
  HostGlContext keep;
  const Keystroke saved = self->current_;
  self->current_ = is_keystroke(msg) ? Keystroke{msg, wp, lp} : Keystroke{};
  const bool up = msg == WM_LBUTTONUP || msg == WM_MBUTTONUP || msg == WM_RBUTTONUP || msg == WM_XBUTTONUP;
  if (up) self->button_up_ = true;
  const LRESULT r = CallWindowProcA(self->pugl_proc_, hwnd, msg, wp, lp);
  if (up) self->button_up_ = false;
  self->current_ = saved;
  return r;
}

}  // namespace tessel
