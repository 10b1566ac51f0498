// A host with a GUI for tests that open the built plug-in's editor in a window of their own (X11
// under Xvfb, or Win32 under Wine) and send it pointer input as the window system would.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "clap_extra.h"
#include "test_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <poll.h>
#endif

namespace tessel::testing {

#if defined(_WIN32)
inline constexpr const char* API = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* API = CLAP_WINDOW_API_X11;
#endif

class HostWindow {
 public:
  HostWindow(int w, int h) {
#if defined(_WIN32)
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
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
    XMapWindow(display_, window_);
    XSync(display_, False);
#endif
  }
  ~HostWindow() {
#if defined(_WIN32)
    if (hwnd_) DestroyWindow(hwnd_);
#else
    if (display_) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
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

  static GuiHost& of(const clap_host_t* h) {
    return *static_cast<GuiHost*>(static_cast<TestHost*>(h->host_data)->user);
  }
  explicit GuiHost(bool with_timer_and_fd = true) {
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
    if (with_timer_and_fd) {
      host.extensions[CLAP_EXT_TIMER_SUPPORT] = &timer;
      host.extensions[CLAP_EXT_POSIX_FD_SUPPORT] = &fd;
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
      sleep_ms(15);
#endif
    }
  }
};

inline PluginLibrary& library() {
  static PluginLibrary lib(TESSEL_CLAP_PATH);
  return lib;
}

inline PluginPtr make(GuiHost& h) {
  const auto* f = library().factory();
  const clap_plugin_t* p = f->create_plugin(f, h.host.host(), "io.quib.keelhouse.tessel");
  if (p) p->init(p);
  h.plugin = p;
  return PluginPtr(p);
}

inline const clap_plugin_gui_t* gui_of(const clap_plugin_t* p) {
  return static_cast<const clap_plugin_gui_t*>(p->get_extension(p, CLAP_EXT_GUI));
}

}  // namespace tessel::testing
