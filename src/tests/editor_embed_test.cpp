// The editor in a real embedding: a window of the test's own (X11 under Xvfb, or Win32 under
// Wine) holds the editor's child window. The built plug-in is loaded as a host loads it; the
// editor object is also driven directly where the state it keeps is to be seen.
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "clap_extra.h"
#include "editor.h"
#include "gl_driver_pin.h"
#include "palette.h"
#include "test_host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <poll.h>
#endif

using namespace tessel;
using namespace tessel::testing;

namespace {

#if defined(_WIN32)
constexpr const char* API = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* API = CLAP_WINDOW_API_X11;
#endif

// ---------------------------------------------------------------- the test's own window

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

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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

PluginLibrary& library() {
  static PluginLibrary lib(TESSEL_CLAP_PATH);
  return lib;
}

struct PluginDeleter {
  void operator()(const clap_plugin_t* p) const { p->destroy(p); }
};
using PluginPtr = std::unique_ptr<const clap_plugin_t, PluginDeleter>;

PluginPtr make(GuiHost& h) {
  const auto* f = library().factory();
  const clap_plugin_t* p = f->create_plugin(f, h.host.host(), "io.quib.keelhouse.tessel");
  if (p) p->init(p);
  h.plugin = p;
  return PluginPtr(p);
}

const clap_plugin_gui_t* gui_of(const clap_plugin_t* p) {
  return static_cast<const clap_plugin_gui_t*>(p->get_extension(p, CLAP_EXT_GUI));
}

// ---------------------------------------------------------------- through the built plug-in

TEST(EditorEmbedding, GuiExtensionAnswers) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  GuiHost h;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->is_api_supported(p.get(), API, false));
  EXPECT_FALSE(gui->is_api_supported(p.get(), API, true));
  EXPECT_FALSE(gui->is_api_supported(p.get(), "cocoa", false));
  const char* api = nullptr;
  bool floating = true;
  EXPECT_TRUE(gui->get_preferred_api(p.get(), &api, &floating));
  EXPECT_STREQ(api, API);
  EXPECT_FALSE(floating);
  EXPECT_FALSE(gui->create(p.get(), API, true));
  std::uint32_t w = 0, hh = 0;
  EXPECT_TRUE(gui->get_size(p.get(), &w, &hh));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(hh, 650u);
  EXPECT_TRUE(gui->set_scale(p.get(), 2.0));
  EXPECT_TRUE(gui->get_size(p.get(), &w, &hh));
  EXPECT_EQ(w, 2080u);
  EXPECT_EQ(hh, 1300u);
  EXPECT_TRUE(gui->set_size(p.get(), 2080, 1300));
  EXPECT_FALSE(gui->set_size(p.get(), 1000, 600));
  EXPECT_FALSE(gui->can_resize(p.get()));
  EXPECT_FALSE(gui->show(p.get()));
  EXPECT_FALSE(gui->hide(p.get()));
#if !defined(_WIN32)
  GuiHost bare(false);
  auto q = make(bare);
  EXPECT_EQ(gui_of(q.get()), nullptr) << "x11 needs the host's timer and fd support";
#endif
}

TEST(EditorEmbedding, OpenDrawResizeCloseReopenAndDestroyWhileOpen) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok()) << "no display";
  GuiHost h;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  ASSERT_NE(gui, nullptr);
  const clap_window_t parent = window.clap();

  ASSERT_TRUE(gui->create(p.get(), API, false));
  ASSERT_TRUE(gui->set_parent(p.get(), &parent));
  EXPECT_FALSE(gui->set_parent(p.get(), &parent)) << "one window at a time";
  EXPECT_FALSE(gui->create(p.get(), API, false));
  EXPECT_FALSE(gui->set_scale(p.get(), 2.0)) << "refused while open";
#if !defined(_WIN32)
  EXPECT_EQ(h.timer_period, 15u);
  EXPECT_GE(h.registered_fd, 0);
#endif
  h.run(200);
  const std::uintptr_t child = window.child();
  ASSERT_NE(child, 0u);
  int cw = 0, ch = 0;
  window.child_size(child, cw, ch);
  EXPECT_EQ(cw, 1040);
  EXPECT_EQ(ch, 650);

  // Drag the corner to (1194, 693): asks for 1200 × 699.
  window.mouse(child, 1, 1034, 644);
  h.run(60);
  window.mouse(child, 0, 1034, 644);
  h.run(60);
  window.mouse(child, 1, 1194, 693);
  h.run(120);
  window.mouse(child, 2, 1194, 693);
  h.run(60);
  ASSERT_FALSE(h.resize_requests.empty());
  EXPECT_EQ(h.resize_requests.back(), (std::pair<std::uint32_t, std::uint32_t>{1200, 699}));
  std::uint32_t w = 0, hh = 0;
  gui->get_size(p.get(), &w, &hh);
  EXPECT_EQ(w, 1200u);
  EXPECT_EQ(hh, 699u);
  h.run(60);
  window.child_size(child, cw, ch);
  EXPECT_EQ(cw, 1200);
  EXPECT_EQ(ch, 699);

  gui->destroy(p.get());
  EXPECT_EQ(window.child(), 0u);
#if !defined(_WIN32)
  EXPECT_EQ(h.unregistered_timers, 1);
  EXPECT_EQ(h.unregistered_fds, 1);
#endif
  // Reopened at the stored size, then the instance is destroyed with the editor open.
  ASSERT_TRUE(gui->create(p.get(), API, false));
  ASSERT_TRUE(gui->set_parent(p.get(), &parent));
  h.run(100);
  window.child_size(window.child(), cw, ch);
  EXPECT_EQ(cw, 1200);
  EXPECT_EQ(ch, 699);
  p.reset();
#if !defined(_WIN32)
  EXPECT_EQ(h.unregistered_timers, 2);
#endif
}

TEST(EditorEmbedding, ARefusedResizeIsDropped) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok());
  GuiHost h;
  h.accept_resize = false;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  const clap_window_t parent = window.clap();
  ASSERT_TRUE(gui->create(p.get(), API, false));
  ASSERT_TRUE(gui->set_parent(p.get(), &parent));
  h.run(200);
  const std::uintptr_t child = window.child();
  ASSERT_NE(child, 0u);
  window.mouse(child, 1, 1034, 644);
  h.run(60);
  window.mouse(child, 0, 1034, 644);
  h.run(60);
  window.mouse(child, 1, 1000, 700);
  h.run(120);
  window.mouse(child, 2, 1000, 700);
  h.run(60);
  ASSERT_FALSE(h.resize_requests.empty());
  std::uint32_t w = 0, hh = 0;
  gui->get_size(p.get(), &w, &hh);
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(hh, 650u);
  gui->destroy(p.get());
}

// ---------------------------------------------------------------- the editor object itself

struct QuietHost final : EditorHost {
  void begin(std::size_t) override {}
  void set(std::size_t, double) override {}
  void end(std::size_t) override {}
  bool request_resize(std::uint32_t, std::uint32_t) override { return true; }
};

std::uint32_t rgba_of(ImU32 c) {
  return (((c >> IM_COL32_R_SHIFT) & 0xFF) << 24) | (((c >> IM_COL32_G_SHIFT) & 0xFF) << 16) |
         (((c >> IM_COL32_B_SHIFT) & 0xFF) << 8) | 0xFF;
}

TEST(EditorWindow, ReopeningKeepsTheViewAndTheReportAndDrawsTheSamePixels) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr);
  QuietHost host;
  ASSERT_TRUE(editor.open(window.native(), host));
  EXPECT_TRUE(params->editor.open());
  editor.window()->keep_pixels(true);
  for (int i = 0; i < 3; ++i) editor.on_timer();
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(editor.window()->read_back(rgba, w, h));
  EXPECT_EQ(w, 1040);
  EXPECT_EQ(h, 650);
  auto pixel = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    return (std::uint32_t{rgba[i]} << 24) | (std::uint32_t{rgba[i + 1]} << 16) | (std::uint32_t{rgba[i + 2]} << 8) |
           rgba[i + 3];
  };
  EXPECT_EQ(pixel(600, 1) & 0xFFFFFF00u, rgba_of(ui::PANEL_TOP) & 0xFFFFFF00u);
  EXPECT_EQ(pixel(230, 34) & 0xFFFFFF00u, rgba_of(ui::LINE) & 0xFFFFFF00u);  // the readouts card's top

  editor.edit_ui_state([](EditorUiState& s) {
    s.view = ui::View::Advanced;
    s.last_report.offset_ms = 2.5f;
    s.help_text = "hovered text";
  });
  editor.close();
  EXPECT_FALSE(editor.is_open());
  EXPECT_FALSE(params->editor.open());
  EXPECT_TRUE(editor.set_scale(1.0)) << "accepted again once closed";
  ASSERT_TRUE(editor.open(window.native(), host));
  editor.on_timer();
  const EditorUiState s = editor.ui_state();
  EXPECT_EQ(s.view, ui::View::Advanced);
  EXPECT_EQ(s.last_report.offset_ms, 2.5f);
  EXPECT_EQ(s.help_text, DEFAULT_HELP) << "the help text starts again each frame";
  editor.close();
}

TEST(EditorWindow, OpeningFailsCleanlyWithoutAWindow) {
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr);
  QuietHost host;
#if defined(_WIN32)
  EXPECT_FALSE(editor.open(0x7ffffff0u, host)) << "not a window";
#else
  EXPECT_FALSE(editor.open(0x7ffffff0u, host)) << "not a window on this display";
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  setenv("DISPLAY", ":9999", 1);
  EXPECT_FALSE(editor.open(0x7ffffff0u, host)) << "no display at all";
  setenv("DISPLAY", saved.c_str(), 1);
#endif
  EXPECT_FALSE(editor.is_open());
  EXPECT_FALSE(params->editor.open());
}

}  // namespace
