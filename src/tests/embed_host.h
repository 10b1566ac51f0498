// A host with a GUI for tests that open the built plug-in's editor in a window of their own (X11
// under Xvfb, or Win32 under Wine) and send it pointer and key input as the window system would.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "built_plugin.h"
#include "clap/clap_extra.h"
#include "test_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#endif

namespace tessel::testing {

#if defined(_WIN32)
inline constexpr const char* API = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* API = CLAP_WINDOW_API_X11;
#endif

// ---------------------------------------------------------------- the test's own window

#if defined(_WIN32)
// Keys the host's window received, as a host's shortcuts would see them.
inline std::vector<std::pair<UINT, WPARAM>>& host_keys() {
  static std::vector<std::pair<UINT, WPARAM>> keys;
  return keys;
}
inline LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR) host_keys().emplace_back(msg, wp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}
#endif

class HostWindow {
 public:
  HostWindow(int w, int h) {
#if defined(_WIN32)
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TesselTestHost";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, wc.lpszClassName, "host", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                            wc.hInstance, nullptr);
#else
    // The server may still be dropping the previous test's connections.
    for (int i = 0; i < 20 && !display_; ++i) {
      display_ = XOpenDisplay(nullptr);
      if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), 0, 0, 0);
    // A host's window that reacts to keys (its shortcuts).
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask);
    XMapWindow(display_, window_);
    XSync(display_, False);
#endif
  }
  ~HostWindow() {
    destroy();
#if !defined(_WIN32)
    if (display_) XCloseDisplay(display_);
#endif
  }
  // The host's window goes away (with the editor's child in it).
  void destroy() {
#if defined(_WIN32)
    if (hwnd_) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
#else
    if (display_ && window_) {
      XDestroyWindow(display_, window_);
      XSync(display_, False);
    }
    window_ = 0;
#endif
  }
  void show(bool on) {
#if defined(_WIN32)
    ShowWindow(hwnd_, on ? SW_SHOWNA : SW_HIDE);
#else
    if (on)
      XMapWindow(display_, window_);
    else
      XUnmapWindow(display_, window_);
    XSync(display_, False);
#endif
  }
#if !defined(_WIN32)
  // The screen's resources as a desktop sets them (Xft.dpi); empty removes them.
  void set_resources(const std::string& text) {
    const Atom prop = XInternAtom(display_, "RESOURCE_MANAGER", False);
    if (text.empty())
      XDeleteProperty(display_, DefaultRootWindow(display_), prop);
    else
      XChangeProperty(display_, DefaultRootWindow(display_), prop, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(display_, False);
  }
#endif
  // A key pressed while the pointer is over the editor and the host's window has the keyboard:
  // on X11 it goes to the deepest window that asks for keys; on Windows to the window with focus.
  void key(std::uintptr_t child, bool alt_f4 = false) {
#if defined(_WIN32)
    const HWND target = GetFocus() ? GetFocus() : reinterpret_cast<HWND>(child);
    if (alt_f4)
      PostMessageA(target, WM_SYSKEYDOWN, VK_F4, (1 << 29) | (0x3E << 16) | 1);
    else
      PostMessageA(target, WM_KEYDOWN, VK_SPACE, (0x39 << 16) | 1);
#else
    (void)alt_f4;
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.window = child;
    e.xkey.root = DefaultRootWindow(display_);
    e.xkey.keycode = XKeysymToKeycode(display_, ' ');
    e.xkey.same_screen = True;
    XSendEvent(display_, child, True, KeyPressMask, &e);
    XFlush(display_);
#endif
  }
  // A key pressed and released ('\t', '\r', Escape or a digit, Shift with `shift`; on Windows
  // Shift stays held until release_shift) where the window system sends it: to the window holding the keyboard on
  // Windows, to the editor's window on X11 (which passes it to the host's when the editor does not ask for keys).
  void press_key(std::uintptr_t child, char key, bool shift = false) {
#if defined(_WIN32)
    const HWND target = GetFocus() ? GetFocus() : reinterpret_cast<HWND>(child);
    const WPARAM vk = key == '\t' ? VK_TAB : key == '\r' ? VK_RETURN : static_cast<WPARAM>(key);
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC)) << 16;
    // Shift held as the thread's key state says (what the window reads for the modifiers); its
    // own key messages would go to the host, as modifiers alone do.
    if (shift) hold_shift(true);
    PostMessageA(target, WM_KEYDOWN, vk, scan | 1);
    PostMessageA(target, WM_KEYUP, vk, scan | 1 | (1 << 30) | (1u << 31));
#else
    const KeySym sym = key == '\t'     ? XK_Tab
                       : key == '\r'   ? XK_Return
                       : key == '\x1b' ? XK_Escape
                                       : static_cast<KeySym>(key);
    for (const int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.window = child;
      e.xkey.root = DefaultRootWindow(display_);
      e.xkey.keycode = XKeysymToKeycode(display_, sym);
      e.xkey.state = shift ? ShiftMask : 0;
      e.xkey.same_screen = True;
      XSendEvent(display_, child, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(display_);
#endif
  }
  // Shift up again after press_key with `shift`, once its key was handled.
  void release_shift() {
#if defined(_WIN32)
    hold_shift(false);
#endif
  }
#if defined(_WIN32)
  // Shift down or up in this thread's key state, until changed again.
  static void hold_shift(bool down) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = down ? 0x80 : 0;
    state[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(state);
  }
#endif
  // Whether the editor's window holds the keyboard.
  bool child_has_keyboard(std::uintptr_t child) const {
#if defined(_WIN32)
    return GetFocus() == reinterpret_cast<HWND>(child);
#else
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == child;
#endif
  }
  // Whether the editor's window shows (mapped on X11, visible on Windows).
  bool child_shown(std::uintptr_t child) const {
#if defined(_WIN32)
    return IsWindowVisible(reinterpret_cast<HWND>(child)) != FALSE;
#else
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, child, &a) && a.map_state == IsViewable;
#endif
  }
#if defined(_WIN32)
  // The host's window minimised to the task bar, or restored.
  void minimise(bool on) { ShowWindow(hwnd_, on ? SW_MINIMIZE : SW_RESTORE); }
#endif
  // Key presses the host's window received since the last call.
  int keys_received() {
#if defined(_WIN32)
    // Bounded in time: while a frame takes longer than the editor's timer period (a software
    // renderer under Wine on a busy machine) a timer message is always due and the queue never
    // empties.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    MSG msg;
    while (std::chrono::steady_clock::now() < end && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    int n = 0;
    for (const auto& k : host_keys()) n += k.first != WM_CHAR;
    host_keys().clear();
    return n;
#else
    XSync(display_, False);
    int n = 0;
    XEvent e;
    // Only the host's window asks this connection for keys (a sent event keeps the window it was
    // sent to in its fields).
    while (XCheckTypedEvent(display_, KeyPress, &e)) ++n;
    return n;
#endif
  }
  // Another window takes the pointer away in the middle of a drag (a task switcher, a dialog).
  void steal_pointer(std::uintptr_t child) {
#if defined(_WIN32)
    (void)child;
    SetCapture(hwnd_);
    ReleaseCapture();
#else
    XEvent e{};
    e.xcrossing.type = LeaveNotify;
    e.xcrossing.window = child;
    e.xcrossing.mode = NotifyGrab;
    e.xcrossing.same_screen = True;
    XSendEvent(display_, child, False, NoEventMask, &e);
    XFlush(display_);
#endif
  }
  bool ok() const {
#if defined(_WIN32)
    return hwnd_ != nullptr;
#else
    return display_ != nullptr;
#endif
  }
  clap_window_t clap() const {
    clap_window_t w{};
    w.api = API;
#if defined(_WIN32)
    w.win32 = hwnd_;
#else
    w.x11 = window_;
#endif
    return w;
  }
  std::uintptr_t native() const {
#if defined(_WIN32)
    return reinterpret_cast<std::uintptr_t>(hwnd_);
#else
    return window_;
#endif
  }
  // The editor's child window, if one exists.
  std::uintptr_t child() const {
#if defined(_WIN32)
    return reinterpret_cast<std::uintptr_t>(GetWindow(hwnd_, GW_CHILD));
#else
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::uintptr_t c = 0;
    if (XQueryTree(display_, window_, &root, &parent, &children, &n) && n > 0) c = children[0];
    if (children) XFree(children);
    return c;
#endif
  }
  // Pointer input sent to the child window, as the window system would deliver it.
  void mouse(std::uintptr_t child, int type, int x, int y) {
#if defined(_WIN32)
    // The cursor goes there too: the system's own pointer messages (after a capture or a window
    // change) then agree with the posted ones.
    POINT at{x, y};
    ClientToScreen(reinterpret_cast<HWND>(child), &at);
    SetCursorPos(at.x, at.y);
    const UINT msg = type == 0 ? WM_LBUTTONDOWN : type == 1 ? WM_MOUSEMOVE : WM_LBUTTONUP;
    PostMessageA(reinterpret_cast<HWND>(child), msg, type == 2 ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
#else
    XEvent e{};
    if (type == 1) {
      e.xmotion.type = MotionNotify;
      e.xmotion.window = child;
      e.xmotion.x = x;
      e.xmotion.y = y;
      e.xmotion.state = Button1Mask;
      e.xmotion.same_screen = True;
    } else {
      e.xbutton.type = type == 0 ? ButtonPress : ButtonRelease;
      e.xbutton.window = child;
      e.xbutton.x = x;
      e.xbutton.y = y;
      e.xbutton.button = Button1;
      e.xbutton.same_screen = True;
    }
    XSendEvent(display_, child, False, NoEventMask, &e);
    XFlush(display_);
#endif
  }
  void child_size(std::uintptr_t child, int& w, int& h) const {
#if defined(_WIN32)
    RECT r{};
    GetClientRect(reinterpret_cast<HWND>(child), &r);
    w = r.right - r.left;
    h = r.bottom - r.top;
#else
    XWindowAttributes a{};
    XGetWindowAttributes(display_, child, &a);
    w = a.width;
    h = a.height;
#endif
  }

 private:
#if defined(_WIN32)
  HWND hwnd_ = nullptr;
#else
  Display* display_ = nullptr;
  Window window_ = 0;
#endif
};

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---------------------------------------------------------------- a host with a GUI

struct GuiHost {
  TestHost host;
  clap_host_gui_t gui{};
  clap_host_params_t params{};
  clap_host_timer_support_t timer{};
  clap_host_posix_fd_support_t fd{};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests;
  bool accept_resize = true;
  int flushes = 0;
  clap_id timer_id = CLAP_INVALID_ID;
  std::uint32_t timer_period = 0;
  int registered_fd = -1;
  int unregistered_timers = 0, unregistered_fds = 0;
  const clap_plugin_t* plugin = nullptr;
  std::vector<const clap_plugin_t*> others;  // more instances whose timers this host drives

  static GuiHost& of(const clap_host_t* h) {
    return *static_cast<GuiHost*>(static_cast<TestHost*>(h->host_data)->user);
  }
  explicit GuiHost(bool with_timer = true, bool with_fd = true) {
    host.user = this;
    gui.request_resize = [](const clap_host_t* h, uint32_t w, uint32_t hh) {
      of(h).resize_requests.emplace_back(w, hh);
      return of(h).accept_resize;
    };
    params.request_flush = [](const clap_host_t* h) { ++of(h).flushes; };
    timer.register_timer = [](const clap_host_t* h, uint32_t period, clap_id* id) {
      of(h).timer_period = period;
      *id = of(h).timer_id = 7;
      return true;
    };
    timer.unregister_timer = [](const clap_host_t* h, clap_id) {
      ++of(h).unregistered_timers;
      return true;
    };
    fd.register_fd = [](const clap_host_t* h, int f, clap_posix_fd_flags_t) {
      of(h).registered_fd = f;
      return true;
    };
    fd.modify_fd = [](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; };
    fd.unregister_fd = [](const clap_host_t* h, int) {
      ++of(h).unregistered_fds;
      return true;
    };
    host.extensions[CLAP_EXT_GUI] = &gui;
    host.extensions[CLAP_EXT_PARAMS] = &params;
    if (with_timer) host.extensions[CLAP_EXT_TIMER_SUPPORT] = &timer;
    if (with_fd) host.extensions[CLAP_EXT_POSIX_FD_SUPPORT] = &fd;
  }
  // Runs until no resize request has come for a while (at most a few seconds).
  void settle() {
    std::size_t seen = resize_requests.size();
    for (int quiet = 0, i = 0; quiet < 6 && i < 300; ++i) {
      run(15);
      quiet = resize_requests.size() == seen ? quiet + 1 : 0;
      seen = resize_requests.size();
    }
  }
  // Runs the host's side for `ms`: on Linux the timer every 15 ms and the descriptor when it is
  // readable; on Windows the message pump (the editor's own timer draws).
  void run(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
#if defined(_WIN32)
      // Bounded by the deadline too: while a frame takes longer than the editor's timer period
      // (a software renderer under Wine) a timer message is always due and the queue never empties.
      MSG msg;
      while (std::chrono::steady_clock::now() < end && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      sleep_ms(5);
#else
      const auto* t =
          static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
      const auto* f =
          static_cast<const clap_plugin_posix_fd_support_t*>(plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
      if (registered_fd >= 0) {
        pollfd p{registered_fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) f->on_fd(plugin, registered_fd, CLAP_POSIX_FD_READ);
      }
      if (timer_id != CLAP_INVALID_ID) t->on_timer(plugin, timer_id);
      for (const clap_plugin_t* other : others) {
        const auto* ot =
            static_cast<const clap_plugin_timer_support_t*>(other->get_extension(other, CLAP_EXT_TIMER_SUPPORT));
        ot->on_timer(other, timer_id);
      }
      sleep_ms(15);
#endif
    }
  }
};

inline PluginPtr make(GuiHost& h) {
  const auto* f = library().factory();
  const clap_plugin_t* p = f->create_plugin(f, h.host.host(), PLUGIN_ID);
  if (p) p->init(p);
  h.plugin = p;
  return PluginPtr(p);
}

inline const clap_plugin_gui_t* gui_of(const clap_plugin_t* p) {
  return static_cast<const clap_plugin_gui_t*>(p->get_extension(p, CLAP_EXT_GUI));
}

}  // namespace tessel::testing
