// The editor in a real embedding: a window of the test's own (X11 under Xvfb, or Win32 under
// Wine) holds the editor's child window. The built plug-in is loaded as a host loads it; the
// editor object is also driven directly where the state it keeps is to be seen.
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "clap/clap_extra.h"
#include "core/param_table.h"
#include "editor/editor.h"
#include "editor_feed_fixture.h"
#include "embed_host.h"
#include "gl_driver_pin.h"
#include "handle_count.h"
#include "kit/palette.h"
#include "panels/sum_level_display.h"
#include "ui/tests/panel_fixture.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first: the GL header needs its declarations.
#include <GL/gl.h>
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstring>
#include <filesystem>

// Loads of the GL library by anything in this program: the test program exports its own dlopen,
// which every module's dlopen binds to, and counts them on the way to the real one.
std::atomic<int> gl_library_loads{0};

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}
extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
  using Real = void* (*)(const char*, int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dlopen"));
  if (file && std::strstr(file, "libGL.so")) ++gl_library_loads;
  return real(file, mode);
}
#endif

using namespace tessel;
using namespace tessel::testing;

namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// The primary screen's work area, as the system reports it (the display's size on X11).
EditorSize work_area() {
#if defined(_WIN32)
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return {};
  return {static_cast<std::uint32_t>(work.right - work.left), static_cast<std::uint32_t>(work.bottom - work.top)};
#else
  Display* d = XOpenDisplay(nullptr);
  if (!d) return {};
  const EditorSize area{static_cast<std::uint32_t>(DisplayWidth(d, DefaultScreen(d))),
                        static_cast<std::uint32_t>(DisplayHeight(d, DefaultScreen(d)))};
  XCloseDisplay(d);
  return area;
#endif
}

// Drags the resize corner to (x, y) in the child window and lets go. Waits on what the host sees
// rather than on fixed times, so a slow machine only makes it slower: until the host was asked
// for the size the pointer makes, then until no further request comes.
void drag_corner(GuiHost& h, HostWindow& w, std::uintptr_t child, int x, int y) {
  const Size want{static_cast<std::uint32_t>(std::max(x + 6, 960)), static_cast<std::uint32_t>(std::max(y + 6, 610))};
  w.mouse(child, 1, 1034, 644);
  h.run(45);
  w.mouse(child, 0, 1034, 644);
  h.run(45);
  w.mouse(child, 1, x, y);
  for (int i = 0; i < 200 && (h.resize_requests.empty() || h.resize_requests.back() != want); ++i) h.run(15);
  w.mouse(child, 2, x, y);
  h.settle();
}

// Opens the editor of p in the host's window and gives it settle_ms to come up; child is then its
// window.
void open_editor(HostWindow& window, GuiHost& h, const clap_plugin_t* p, int settle_ms, std::uintptr_t& child) {
  const clap_window_t parent = window.clap();
  const auto* gui = gui_of(p);
  ASSERT_TRUE(gui->create(p, API, false));
  ASSERT_TRUE(gui->set_parent(p, &parent));
  h.run(settle_ms);
  child = window.child();
  ASSERT_NE(child, 0u);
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
}

// A host that decides whether a plug-in has an editor by asking a throwaway instance whose host
// offers no extensions (Qtractor does), then opens the editor of a real instance.
TEST(EditorEmbedding, AskedByAHostThatOffersNothingFirst) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  {
    GuiHost bare(false, false);
    auto q = make(bare);
    const auto* gui = gui_of(q.get());
    ASSERT_NE(gui, nullptr) << "the editor exists whatever the host offers";
    EXPECT_TRUE(gui->is_api_supported(q.get(), API, false));
    const char* api = nullptr;
    bool floating = true;
    EXPECT_TRUE(gui->get_preferred_api(q.get(), &api, &floating));
    std::uint32_t w = 0, hh = 0;
    EXPECT_TRUE(gui->get_size(q.get(), &w, &hh));
#if defined(_WIN32)
    EXPECT_TRUE(gui->create(q.get(), API, false)) << "the window drives itself";
    gui->destroy(q.get());
#else
    EXPECT_FALSE(gui->create(q.get(), API, false)) << "no timer: no window can be driven";
    HostWindow window(1100, 700);
    ASSERT_TRUE(window.ok());
    const clap_window_t parent = window.clap();
    EXPECT_FALSE(gui->set_parent(q.get(), &parent));
    EXPECT_EQ(window.child(), 0u);
#endif
  }
  // The real instance: on Linux a host with a timer but no fd support still gets a working editor
  // (the timer's tick reads the window's events).
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok());
  GuiHost h(true, false);
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  std::uintptr_t child = 0;
  ASSERT_NO_FATAL_FAILURE(open_editor(window, h, p.get(), 150, child));
  drag_corner(h, window, child, 1094, 693);
  ASSERT_FALSE(h.resize_requests.empty());
  EXPECT_EQ(h.resize_requests.back(), (Size{1100, 699}));
  gui->destroy(p.get());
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
  drag_corner(h, window, child, 1194, 693);
  ASSERT_FALSE(h.resize_requests.empty());
  EXPECT_EQ(h.resize_requests.back(), (Size{1200, 699}));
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
  std::uintptr_t child = 0;
  ASSERT_NO_FATAL_FAILURE(open_editor(window, h, p.get(), 200, child));
  drag_corner(h, window, child, 1000, 700);
  ASSERT_FALSE(h.resize_requests.empty());
  std::uint32_t w = 0, hh = 0;
  gui->get_size(p.get(), &w, &hh);
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(hh, 650u);
  gui->destroy(p.get());
}

// The corner asks the host only when the drag moves: a press alone asks nothing, a refused size is
// not asked again while the pointer stays, and at the smallest size a drag further in asks
// nothing more.
TEST(EditorEmbedding, TheCornerAsksOnlyWhenTheDragMoves) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok());
  GuiHost h;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  std::uintptr_t child = 0;
  ASSERT_NO_FATAL_FAILURE(open_editor(window, h, p.get(), 200, child));
  auto press = [&](int x, int y) {
    window.mouse(child, 1, x, y);
    h.run(45);
    window.mouse(child, 0, x, y);
    h.run(150);
  };
  // A press off the corner's centre, held, then let go.
  press(1037, 647);
  window.mouse(child, 2, 1037, 647);
  h.run(60);
  EXPECT_TRUE(h.resize_requests.empty()) << "a press alone resized to " << h.resize_requests.back().first;

  h.accept_resize = false;
  press(1034, 644);
  window.mouse(child, 1, 1100, 700);
  for (int i = 0; i < 200 && h.resize_requests.empty(); ++i) h.run(15);
  h.run(200);  // the pointer stays: a dozen frames
  EXPECT_EQ(h.resize_requests, (std::vector<Size>{{1106, 706}})) << "a refused size asked again";
  window.mouse(child, 1, 1101, 700);
  for (int i = 0; i < 200 && h.resize_requests.size() < 2; ++i) h.run(15);
  h.run(100);
  EXPECT_EQ(h.resize_requests, (std::vector<Size>{{1106, 706}, {1107, 706}})) << "the drag moved";
  window.mouse(child, 2, 1101, 700);
  h.run(60);

  h.accept_resize = true;
  h.resize_requests.clear();
  press(1034, 644);
  window.mouse(child, 1, 100, 50);
  for (int i = 0; i < 200 && h.resize_requests.empty(); ++i) h.run(15);
  h.run(100);
  for (const int d : {10, 20, 30}) {
    window.mouse(child, 1, 100 - d, 50 - d);
    h.run(60);
  }
  window.mouse(child, 2, 70, 20);
  h.run(60);
  EXPECT_EQ(h.resize_requests, (std::vector<Size>{{960, 610}})) << "the smallest size asked again";
  gui->destroy(p.get());
}

// A host's scale lasts one gui session: after destroy, a create without set_scale starts from the
// screen's, as a fresh instance's does. Scales no display needs are refused.
TEST(EditorEmbedding, TheHostsScaleLastsOneGuiSession) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  GuiHost fresh_host, h;
  auto fresh = make(fresh_host);
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  ASSERT_TRUE(gui->create(fresh.get(), API, false));
  std::uint32_t fw = 0, fh = 0;
  ASSERT_TRUE(gui->get_size(fresh.get(), &fw, &fh));

  ASSERT_TRUE(gui->create(p.get(), API, false));
  for (const double bad : {100.0, 0.0, -2.0, 1e-3, 8.5, double{INFINITY}, double{NAN}})
    EXPECT_FALSE(gui->set_scale(p.get(), bad)) << bad;
  ASSERT_TRUE(gui->set_scale(p.get(), 2.0));
  std::uint32_t w = 0, hh = 0;
  ASSERT_TRUE(gui->get_size(p.get(), &w, &hh));
  EXPECT_EQ(Size(w, hh), Size(2080, 1300));
  ASSERT_TRUE(gui->set_scale(p.get(), 8.0));
  ASSERT_TRUE(gui->get_size(p.get(), &w, &hh));
  EXPECT_EQ(Size(w, hh), Size(7680, 4320)) << "8320 x 5200 bounded by an 8K display";
  gui->destroy(p.get());

  ASSERT_TRUE(gui->create(p.get(), API, false));
  ASSERT_TRUE(gui->get_size(p.get(), &w, &hh));
  EXPECT_EQ(Size(w, hh), Size(fw, fh)) << "the last session's scale lived on";
  gui->destroy(p.get());
  gui->destroy(fresh.get());
}

// gui.hide hides the editor's window and gui.show shows it again, both answering true as hosts
// expect of a plug-in's window; without a window there is nothing to show.
TEST(EditorEmbedding, HideAndShow) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok());
  GuiHost h;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  EXPECT_FALSE(gui->hide(p.get())) << "no window yet";
  std::uintptr_t child = 0;
  ASSERT_NO_FATAL_FAILURE(open_editor(window, h, p.get(), 150, child));
  EXPECT_TRUE(window.child_shown(child));
  EXPECT_TRUE(gui->hide(p.get()));
  h.run(60);
  EXPECT_FALSE(window.child_shown(child)) << "hidden";
  EXPECT_TRUE(gui->show(p.get()));
  h.run(60);
  EXPECT_TRUE(window.child_shown(child)) << "shown again";
  gui->destroy(p.get());
  EXPECT_FALSE(gui->show(p.get())) << "no window any more";
}

// Two instances with editors open at once; the host destroys one parent window before calling
// gui destroy, and timer ticks keep arriving: no X error ends the process, the other editor keeps
// working, and both tear down cleanly.
TEST(EditorEmbedding, AParentDestroyedFirstCostsOnlyItsFrames) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow first(1100, 700), second(1300, 800);
  ASSERT_TRUE(first.ok() && second.ok());
  GuiHost h, h2;
  auto a = make(h);
  auto b = make(h2);
  const auto* gui = gui_of(a.get());
  const clap_window_t pa = first.clap(), pb = second.clap();
  ASSERT_TRUE(gui->create(a.get(), API, false));
  ASSERT_TRUE(gui->set_parent(a.get(), &pa));
  ASSERT_TRUE(gui->create(b.get(), API, false));
  ASSERT_TRUE(gui->set_parent(b.get(), &pb));
  h2.others.push_back(a.get());  // one GUI thread drives both editors
  h2.run(100);
  first.destroy();
  h2.run(200);
  // The second editor still answers its pointer.
  const std::uintptr_t child = second.child();
  ASSERT_NE(child, 0u);
  drag_corner(h2, second, child, 1094, 693);
  ASSERT_FALSE(h2.resize_requests.empty());
  EXPECT_EQ(h2.resize_requests.back(), (Size{1100, 699}));
  gui->destroy(a.get());
  h2.others.clear();
  a.reset();
  h2.run(60);
  gui_of(b.get())->destroy(b.get());
}

// Keys reach the host: the editor does not take the keyboard when it opens or when empty space is
// clicked, and a key that reaches it anyway (space for play, Alt+F4) goes on to the host's window.
TEST(EditorEmbedding, KeysTheEditorDoesNotUseReachTheHost) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok());
  GuiHost h;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  std::uintptr_t child = 0;
  ASSERT_NO_FATAL_FAILURE(open_editor(window, h, p.get(), 150, child));
#if defined(_WIN32)
  EXPECT_NE(GetFocus(), reinterpret_cast<HWND>(child)) << "opening took the keyboard";
#endif
  // A click on the backdrop (no control there).
  window.mouse(child, 1, 520, 3);
  window.mouse(child, 0, 520, 3);
  h.run(60);
  window.mouse(child, 2, 520, 3);
  h.run(60);
#if defined(_WIN32)
  EXPECT_NE(GetFocus(), reinterpret_cast<HWND>(child)) << "a click on empty space took the keyboard";
  // Even with the keyboard given to the editor, keys it does not use go to the host.
  SetFocus(reinterpret_cast<HWND>(child));
#endif
  window.keys_received();
  window.key(child);
  h.run(60);
  EXPECT_EQ(window.keys_received(), 1) << "space";
#if defined(_WIN32)
  window.key(child, true);
  h.run(60);
  EXPECT_EQ(window.keys_received(), 1) << "Alt+F4";
#endif
  gui->destroy(p.get());
}

#if defined(_WIN32)
// What the host's top-level window received, as its window procedure sees it.
struct TopLevelKeys {
  int keydown = 0, keyup = 0, chars = 0, syskeydown = 0, syskeyup = 0, syschars = 0, keymenus = 0;
};
TopLevelKeys top_keys;
LRESULT CALLBACK top_level_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN: ++top_keys.keydown; break;
    case WM_KEYUP: ++top_keys.keyup; break;
    case WM_CHAR: ++top_keys.chars; break;
    case WM_SYSKEYDOWN: ++top_keys.syskeydown; break;
    case WM_SYSKEYUP: ++top_keys.syskeyup; break;
    case WM_SYSCHAR: ++top_keys.syschars; break;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_KEYMENU) {
        ++top_keys.keymenus;
        return 0;
      }
      break;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A host's message loop as hosts write it: its accelerators first, then TranslateMessage and
// DispatchMessage. Peeked rather than waited for, so the test can end it.
void host_loop(HWND top, HACCEL accelerators, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (std::chrono::steady_clock::now() < end && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAcceleratorA(top, accelerators, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    sleep_ms(5);
  }
}

// A key the editor does not keep reaches the host's top-level exactly once, with exactly one
// character, whether the editor sits right in the top-level or inside an embedding window that
// passes no keys on (as most do not); Alt+F opens the host's menu once.
TEST(EditorEmbedding, AKeyReachesTheHostsTopLevelOnce) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  WNDCLASSA top_class{};
  top_class.lpfnWndProc = top_level_proc;
  top_class.hInstance = GetModuleHandleA(nullptr);
  top_class.lpszClassName = "TesselTestTopLevel";
  RegisterClassA(&top_class);
  WNDCLASSA embed_class{};
  embed_class.lpfnWndProc = DefWindowProcA;
  embed_class.hInstance = GetModuleHandleA(nullptr);
  embed_class.lpszClassName = "TesselTestEmbedding";
  RegisterClassA(&embed_class);
  ACCEL save{FCONTROL | FVIRTKEY, 'S', 100};
  HACCEL accelerators = CreateAcceleratorTableA(&save, 1);

  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "inside an embedding window" : "right in the top-level");
    HWND top = CreateWindowExA(0, top_class.lpszClassName, "host", WS_POPUP | WS_VISIBLE, 0, 0, 1300, 800, nullptr,
                               nullptr, top_class.hInstance, nullptr);
    ASSERT_NE(top, nullptr);
    HWND parent = embedded ? CreateWindowExA(0, embed_class.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 1300, 800,
                                             top, nullptr, embed_class.hInstance, nullptr)
                           : top;
    ASSERT_NE(parent, nullptr);
    GuiHost h;
    auto p = make(h);
    const auto* gui = gui_of(p.get());
    clap_window_t w{};
    w.api = API;
    w.win32 = parent;
    ASSERT_TRUE(gui->create(p.get(), API, false));
    ASSERT_TRUE(gui->set_parent(p.get(), &w));
    host_loop(top, accelerators, 150);
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_NE(child, nullptr);
    SetFocus(child);  // the editor holds the keyboard
    ASSERT_EQ(GetFocus(), child);

    top_keys = {};
    PostMessageA(child, WM_KEYDOWN, VK_SPACE, (0x39 << 16) | 1);
    PostMessageA(child, WM_KEYUP, VK_SPACE, (0x39 << 16) | 1 | (1 << 30) | (1u << 31));
    host_loop(top, accelerators, 150);
    EXPECT_EQ(top_keys.keydown, 1) << "space";
    EXPECT_EQ(top_keys.chars, 1) << "space's character";
    EXPECT_EQ(top_keys.keyup, 1) << "space";

    top_keys = {};
    constexpr LPARAM ALT = 1 << 29;
    PostMessageA(child, WM_SYSKEYDOWN, 'F', ALT | (0x21 << 16) | 1);
    PostMessageA(child, WM_SYSKEYUP, 'F', ALT | (0x21 << 16) | 1 | (1 << 30) | (1u << 31));
    host_loop(top, accelerators, 150);
    EXPECT_EQ(top_keys.syskeydown, 1) << "Alt+F";
    EXPECT_EQ(top_keys.syschars, 1) << "Alt+F's character";
    EXPECT_EQ(top_keys.keymenus, 1) << "Alt+F's menu";
    EXPECT_EQ(top_keys.chars, 0) << "Alt+F as a plain character";

    gui->destroy(p.get());
    p.reset();
    DestroyWindow(top);
  }
  DestroyAcceleratorTable(accelerators);
}
#endif

// A drag whose pointer is taken away ends there: the resize corner stops following the pointer.
TEST(EditorEmbedding, ADragEndsWhenThePointerIsTakenAway) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok());
  GuiHost h;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  std::uintptr_t child = 0;
  ASSERT_NO_FATAL_FAILURE(open_editor(window, h, p.get(), 150, child));
  window.mouse(child, 1, 1034, 644);
  h.run(45);
  window.mouse(child, 0, 1034, 644);
  h.run(45);
  window.mouse(child, 1, 1064, 660);
  for (int i = 0; i < 200 && (h.resize_requests.empty() || h.resize_requests.back() != Size{1070, 666}); ++i) h.run(15);
  ASSERT_FALSE(h.resize_requests.empty()) << "the drag started";
  window.steal_pointer(child);
  h.settle();
  const std::size_t asked = h.resize_requests.size();
  const Size before = h.resize_requests.back();
  window.mouse(child, 1, 1194, 693);
  // Time enough for the editor to have followed the move, were the drag still on.
  const auto followed = [&] {
    return std::any_of(h.resize_requests.begin() + static_cast<std::ptrdiff_t>(asked), h.resize_requests.end(),
                       [&](const Size& s) { return s != before; });
  };
  for (int i = 0; i < 100 && !followed(); ++i) h.run(15);
  EXPECT_FALSE(followed()) << "the corner kept following the pointer to " << h.resize_requests.back().first << " x "
                           << h.resize_requests.back().second;
  // The same move does reach the editor: a new drag from the corner follows it there.
  int cw = 0, ch = 0;
  window.child_size(child, cw, ch);
  window.mouse(child, 1, cw - 6, ch - 6);
  h.run(45);
  window.mouse(child, 0, cw - 6, ch - 6);
  h.run(45);
  window.mouse(child, 1, 1194, 693);
  for (int i = 0; i < 200 && h.resize_requests.back() != Size{1200, 699}; ++i) h.run(15);
  EXPECT_EQ(h.resize_requests.back(), (Size{1200, 699})) << "a new drag did not follow the same move";
  window.mouse(child, 2, 1194, 693);
  h.settle();
  gui->destroy(p.get());
}

// A host whose GUI thread is busy: the press on the corner and the move after it arrive before the
// editor draws again. The frame still sees the press where it happened, then the move.
TEST(EditorEmbedding, APressIsSeenWhereItHappenedWhenFramesAreLate) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  HostWindow window(1300, 800);
  ASSERT_TRUE(window.ok());
  GuiHost h;
  auto p = make(h);
  const auto* gui = gui_of(p.get());
  std::uintptr_t child = 0;
  ASSERT_NO_FATAL_FAILURE(open_editor(window, h, p.get(), 150, child));
  window.mouse(child, 1, 1034, 644);
  window.mouse(child, 0, 1034, 644);
  window.mouse(child, 1, 1094, 693);
  for (int i = 0; i < 200 && (h.resize_requests.empty() || h.resize_requests.back() != Size{1100, 699}); ++i) h.run(15);
  ASSERT_FALSE(h.resize_requests.empty());
  EXPECT_EQ(h.resize_requests.back(), (Size{1100, 699}));
  window.mouse(child, 2, 1094, 693);
  h.settle();
  gui->destroy(p.get());
}

// ---------------------------------------------------------------- the editor object itself

std::uint32_t rgba_of(ImU32 c) {
  return (((c >> IM_COL32_R_SHIFT) & 0xFF) << 24) | (((c >> IM_COL32_G_SHIFT) & 0xFF) << 16) |
         (((c >> IM_COL32_B_SHIFT) & 0xFF) << 8) | 0xFF;
}

TEST(EditorWindow, ReopeningKeepsTheViewAndTheReportAndDrawsTheSamePixels) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
  QuietHost host;
  ASSERT_TRUE(editor.open(window.native(), host));
  EXPECT_TRUE(editor.state()->open());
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
  EXPECT_EQ(pixel(600, 1) & 0xFFFFFF00u, rgba_of(kit::PANEL_TOP) & 0xFFFFFF00u);
  EXPECT_EQ(pixel(230, 37) & 0xFFFFFF00u, rgba_of(kit::LINE) & 0xFFFFFF00u);  // the readouts card's top

  editor.edit_ui_state([](EditorUiState& s) {
    s.view = kit::View::Advanced;
    s.last_report.offset_ms = 2.5f;
    s.help_text = "hovered text";
  });
  editor.close();
  EXPECT_FALSE(editor.is_open());
  EXPECT_FALSE(editor.state()->open());
  EXPECT_TRUE(editor.set_scale(1.0)) << "accepted again once closed";
  ASSERT_TRUE(editor.open(window.native(), host));
  editor.on_timer();
  const EditorUiState s = editor.ui_state();
  EXPECT_EQ(s.view, kit::View::Advanced);
  EXPECT_EQ(s.last_report.offset_ms, 2.5f);
  EXPECT_EQ(s.help_text, DEFAULT_HELP) << "the help text starts again each frame";
  editor.close();
}

// A stored size from its saved range opens no larger than an 8K display or the screen, and draws.
TEST(EditorWindow, AStoredSizeBeyondTheLargestWindowOpensBounded) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  auto params = std::make_shared<PluginParams>();
  auto state = std::make_shared<EditorState>();
  state->set_size({16384, 16384});
  Editor editor(params, state, nullptr);
  ASSERT_TRUE(editor.set_scale(1.0));
  QuietHost host;
  ASSERT_TRUE(editor.open(window.native(), host));
  int w = 0, h = 0;
  window.child_size(window.child(), w, h);
  const EditorSize area = work_area();
  EXPECT_EQ(w, static_cast<int>(std::min(area.width, 7680u)));
  EXPECT_EQ(h, static_cast<int>(std::min(area.height, 4320u)));
  editor.on_timer();
  EXPECT_GE(editor.window()->frames_drawn(), 1u);
  editor.close();
  EXPECT_EQ(editor.state()->size(), (EditorSize{16384, 16384})) << "the stored size is kept";
}

// Timer ticks as the host gives them, the window's messages pumped between them.
void ticks(Editor& editor, HostWindow& window, int n) {
  for (int i = 0; i < n; ++i) {
    sleep_ms(15);
    window.keys_received();  // pumps the window's messages on Windows
    editor.on_fd();
    editor.on_timer();
  }
}

// An idle editor draws nothing: no audio, no input, nothing changed. Everything that changes what
// it shows draws again: a meter record, a report, a parameter changed by the host, the pointer,
// showing it again; a hidden window, or one in a minimised host, draws nothing.
TEST(EditorWindow, FramesOnlyWhenSomethingChanges) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  auto params = std::make_shared<PluginParams>();
  auto feed = std::make_shared<QueuedFeed>();
  Editor editor(params, std::make_shared<EditorState>(), feed);
  QuietHost host;
  ASSERT_TRUE(editor.open(window.native(), host));
  const std::uintptr_t child = window.child();
  ASSERT_NE(child, 0u);
#if defined(_WIN32)
  // The pointer elsewhere: Wine moves it onto the editor otherwise (the screen's middle).
  SetCursorPos(1500, 900);
#endif
  ticks(editor, window, 20);
  const auto drawn = [&] { return editor.window()->frames_drawn(); };
  ASSERT_GT(drawn(), 0u);
  std::uint64_t before = drawn();
  ticks(editor, window, 40);
  EXPECT_EQ(drawn() - before, 0u) << "frames while idle";

  MeterSnapshot loud;
  loud.main_level_db = loud.side_level_db = -20.0f;
  AnalysisReport report;
  report.status = AnalysisStatus::Unrelated;  // a status line of its own
  report.frames = 40;
  PanelFixture layout;  // where the controls are, from the same layout drawn headless
  const ImVec2 advanced = layout.rect_of("ADVANCED").GetCenter(), learn = layout.rect_of("LEARN").GetCenter();
  const ImVec2 sum_level = plot_point(layout, SUM_LEVEL_HELP);
  ASSERT_GT(sum_level.y, 0.0f) << "the sum level plot is not in the layout";
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a meter record", [&] { feed->meters.push_back(loud); }},
      {"a report", [&] { feed->reports.push_back(report); }},
      {"a parameter changed by the host", [&] { (*params)[P_OUTPUT].set_plain(6.0); }},
      {"the pointer moving onto a label",
       [&] { window.mouse(child, 1, static_cast<int>(advanced.x), static_cast<int>(advanced.y)); }},
      {"the pointer moving on", [&] { window.mouse(child, 1, static_cast<int>(learn.x), static_cast<int>(learn.y)); }},
      // Its tooltip shows after the hover delay, and then nothing changes while the pointer rests.
      {"the pointer resting over the sum level plot",
       [&] { window.mouse(child, 1, static_cast<int>(sum_level.x), static_cast<int>(sum_level.y)); }},
  };
  // Hover looks and tooltips settle within about a second; a loaded machine may stretch that, so the
  // editor has up to 300 ticks to reach 20 ticks in a row without a frame. One that draws every tick
  // never does.
  const auto settles = [&] {
    for (int quiet = 0, i = 0; i < 300; ++i) {
      const std::uint64_t was = drawn();
      ticks(editor, window, 1);
      quiet = drawn() == was ? quiet + 1 : 0;
      if (quiet == 20) return true;
    }
    return false;
  };
  for (const Change& c : changes) {
    before = drawn();
    c.make();
    ticks(editor, window, 4);
    EXPECT_GE(drawn() - before, 1u) << c.what;
    EXPECT_TRUE(settles()) << "still drawing after " << c.what;
  }

  // Hidden by the host (gui.hide), and shown again.
  ASSERT_TRUE(editor.set_shown(false));
  before = drawn();
  (*params)[P_OUTPUT].set_plain(-6.0);
  ticks(editor, window, 10);
  EXPECT_EQ(drawn(), before) << "frames while hidden";
  ASSERT_TRUE(editor.set_shown(true));
  for (int i = 0; i < 40 && drawn() == before; ++i) ticks(editor, window, 1);
  EXPECT_GT(drawn(), before) << "no frame once shown again";
#if defined(_WIN32)
  // The host's window minimised: every window still reads visible, and nothing is drawn.
  window.minimise(true);
  ticks(editor, window, 5);
  before = drawn();
  (*params)[P_OUTPUT].set_plain(3.0);
  ticks(editor, window, 10);
  EXPECT_EQ(drawn(), before) << "frames while the host is minimised";
  window.minimise(false);
#endif
  editor.close();
}

// The window a stored size and the host's scale make is bounded by the screen the host's window
// is on; the content is laid out in the window it really has, and drawn at a smaller scale when
// even the smallest size would not fit. The stored size is kept for a larger screen later.
TEST(EditorWindow, TheWindowFitsTheScreen) {
  const EditorSize area = work_area();
  ASSERT_GT(area.width, 0u);
  HostWindow window(static_cast<int>(area.width), static_cast<int>(area.height));
  ASSERT_TRUE(window.ok());
  struct Case {
    EditorSize stored;
    double scale;
  };
  const Case cases[] = {
      {{1040, 650}, 1.0},                            // fits: as stored
      {{area.width + 300, area.height + 200}, 1.0},  // a project from a larger screen
      {{1900, 1200}, 1.0},                           //
      {{1040, 650}, 7.0},                            // a host scale the screen cannot hold
      {{960, 610}, 2.0},                             //
      {{area.width / 2, area.height / 2}, 8.0},      //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored.width) + " x " + std::to_string(c.stored.height) + " at " +
                 std::to_string(c.scale));
    auto params = std::make_shared<PluginParams>();
    auto state = std::make_shared<EditorState>();
    state->set_size(c.stored);
    Editor editor(params, state, nullptr);
    ASSERT_TRUE(editor.set_scale(c.scale));
    QuietHost host;
    ASSERT_TRUE(editor.open(window.native(), host));
    int w = 0, h = 0;
    window.child_size(window.child(), w, h);
    const auto want = [&](std::uint32_t side, std::uint32_t bound) {
      return static_cast<int>(std::min<double>(std::round(side * c.scale), bound));
    };
    EXPECT_EQ(w, want(c.stored.width, area.width));
    EXPECT_EQ(h, want(c.stored.height, area.height));
    EXPECT_EQ(editor.scaled_size(), (EditorSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)}));
    // The content's size in points holds the smaller of the stored size and the smallest size.
    const float s = editor.drawn_scale();
    EXPECT_LE(s, static_cast<float>(c.scale));
    EXPECT_GE(w / s, std::min(c.stored.width, EDITOR_MIN_SIZE.width) - 0.01f);
    EXPECT_GE(h / s, std::min(c.stored.height, EDITOR_MIN_SIZE.height) - 0.01f);
    editor.on_timer();
    EXPECT_GE(editor.window()->frames_drawn(), 1u);
    editor.close();
    EXPECT_EQ(state->size(), c.stored) << "the stored size is kept";
  }
}

// A knob still held when the host closes the editor: its gesture ends with the editor, so the
// host is not left in touch automation; the hidden window draws nothing.
TEST(EditorWindow, ClosingEndsOpenGesturesAndAHiddenWindowDrawsNothing) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
  struct Recorder final : EditorHost {
    std::vector<std::size_t> ended;
    void begin(std::size_t) override {}
    void set(std::size_t, double) override {}
    void end(std::size_t p) override { ended.push_back(p); }
    bool request_resize(std::uint32_t, std::uint32_t) override { return true; }
  } host;
  ASSERT_TRUE(editor.open(window.native(), host));
  editor.on_timer();
  const std::uint64_t drawn = editor.window()->frames_drawn();
  EXPECT_GT(drawn, 0u);
  window.show(false);
  for (int i = 0; i < 5; ++i) {
    sleep_ms(15);
    editor.on_timer();
  }
  EXPECT_EQ(editor.window()->frames_drawn(), drawn) << "frames while hidden";
  // Shown again, it draws again (on Windows its timer restarts when the window is painted).
  window.show(true);
  for (int i = 0; i < 40 && editor.window()->frames_drawn() < drawn + 1; ++i) {
    sleep_ms(15);
    window.keys_received();  // pumps the window's messages on Windows
    editor.on_fd();
#if !defined(_WIN32)
    editor.on_timer();
#endif
  }
  EXPECT_GE(editor.window()->frames_drawn(), drawn + 1) << "no frames once shown again";
  editor.edit_ui_state([](EditorUiState& s) { s.gesture_open[P_LOW] = s.gesture_open[P_OUTPUT] = true; });
  editor.close();
  EXPECT_EQ(host.ended, (std::vector<std::size_t>{P_LOW, P_OUTPUT}));
  const EditorUiState s = editor.ui_state();
  EXPECT_FALSE(s.gesture_open[P_LOW] || s.gesture_open[P_OUTPUT]);
}

// A GL context of the host's own, current on the host's GUI thread.
class HostGl {
 public:
  HostGl() {
#if defined(_WIN32)
    hwnd_ =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    dc_ = GetDC(hwnd_);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    SetPixelFormat(dc_, ChoosePixelFormat(dc_, &pfd), &pfd);
    context_ = wglCreateContext(dc_);
    wglMakeCurrent(dc_, context_);
#else
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    const int attrs[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attrs, &n);
    if (!configs || n < 1) return;
    XVisualInfo* vi = glXGetVisualFromFBConfig(display_, configs[0]);
    XSetWindowAttributes a{};
    a.colormap = XCreateColormap(display_, DefaultRootWindow(display_), vi->visual, AllocNone);
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, vi->depth, InputOutput, vi->visual,
                            CWColormap, &a);
    context_ = glXCreateNewContext(display_, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(vi);
    XFree(configs);
    glXMakeCurrent(display_, window_, context_);
#endif
  }
  ~HostGl() {
#if defined(_WIN32)
    wglMakeCurrent(nullptr, nullptr);
    if (context_) wglDeleteContext(context_);
    ReleaseDC(hwnd_, dc_);
    DestroyWindow(hwnd_);
#else
    if (!display_) return;
    glXMakeCurrent(display_, None, nullptr);
    if (context_) glXDestroyContext(display_, context_);
    if (window_) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
#endif
  }
  bool ok() const { return context_ != nullptr; }
  // Textures of the host's own, named from 1 as a fresh context names them.
  void make_textures() {
    glGenTextures(TEXTURES, textures_);
    for (GLuint t : textures_) glBindTexture(GL_TEXTURE_2D, t);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  int textures_alive() const {
    int n = 0;
    for (GLuint t : textures_) n += glIsTexture(t) ? 1 : 0;
    return n;
  }
  static constexpr int TEXTURES = 8;
  bool current() const {
#if defined(_WIN32)
    return wglGetCurrentContext() == context_ && wglGetCurrentDC() == dc_;
#else
    return glXGetCurrentContext() == context_ && glXGetCurrentDrawable() == window_;
#endif
  }

 private:
  GLuint textures_[TEXTURES] = {};
#if defined(_WIN32)
  HWND hwnd_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
#else
  Display* display_ = nullptr;
  Window window_ = 0;
  GLXContext context_ = nullptr;
#endif
};

// The host destroys its window before closing the editor, with its own GL context current: the
// editor's GL objects are deleted in the editor's context (on a stand-in drawable), never in the
// host's, whose objects carry the same names.
TEST(EditorWindow, AParentDestroyedFirstLeavesTheHostsGlObjectsAlone) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  HostGl gl;
  ASSERT_TRUE(gl.ok());
  gl.make_textures();
  ASSERT_EQ(gl.textures_alive(), HostGl::TEXTURES);
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
  QuietHost host;
  ASSERT_TRUE(editor.open(window.native(), host));
  editor.on_timer();
  window.destroy();
  editor.on_timer();
  editor.close();
  EXPECT_TRUE(gl.current());
  EXPECT_EQ(gl.textures_alive(), HostGl::TEXTURES);
}

// The host draws with GL on the same thread: the editor's opening, frames, painting and closing
// each leave the host's context current as they found it.
TEST(EditorWindow, TheHostsGlContextStaysCurrent) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  HostGl gl;
  ASSERT_TRUE(gl.ok());
  ASSERT_TRUE(gl.current());
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
  QuietHost host;
  ASSERT_TRUE(editor.open(window.native(), host));
  EXPECT_TRUE(gl.current()) << "after opening";
  editor.on_timer();
  EXPECT_TRUE(gl.current()) << "after a frame";
  editor.on_fd();
  window.keys_received();  // on Windows: pumps the window's messages (painting)
  EXPECT_TRUE(gl.current()) << "after the window's events";
  EXPECT_GT(editor.window()->frames_drawn(), 0u);
  editor.close();
  EXPECT_TRUE(gl.current()) << "after closing";
}

#if defined(_WIN32)
// Windows of this thread: the host's, their children, and any the editor left behind.
int thread_windows() {
  int n = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND top, LPARAM count) {
        ++*reinterpret_cast<int*>(count);
        EnumChildWindows(
            top,
            [](HWND, LPARAM c) {
              ++*reinterpret_cast<int*>(c);
              return TRUE;
            },
            count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}
#endif

// Reopened many times, the editor keeps nothing behind: no window, no display connection or
// descriptor, no GUI; and it loads the GL library and its function table (with the exit handler
// that unloads it) at most once per load of the plug-in, not at every opening.
TEST(EditorWindow, ReopeningManyTimesGrowsNothing) {
  HostWindow window(1100, 700);
  ASSERT_TRUE(window.ok());
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
  QuietHost host;
  auto cycle = [&] {
    ASSERT_TRUE(editor.open(window.native(), host));
    editor.on_timer();
    editor.close();
  };
#if defined(_WIN32)
  cycle();
  const int windows = thread_windows();
  for (int i = 0; i < 10; ++i) cycle();
  EXPECT_EQ(thread_windows(), windows) << "a window kept per opening";
  // An editor object of each instance, opened and closed: no handle stays behind when it goes.
  auto instance = [&] {
    Editor other(std::make_shared<PluginParams>(), nullptr, nullptr);
    ASSERT_TRUE(other.open(window.native(), host));
    other.on_timer();
    other.close();
    (void)other.ui_state();
  };
  instance();
  const HandleCounts handles = handles_by_type();
  for (int i = 0; i < 4; ++i) instance();
  EXPECT_EQ(grown(handles, handles_by_type()), "") << "an editor object's handles kept";
#else
  const int before = gl_library_loads.load();
  cycle();
  cycle();
  const std::size_t fds = open_descriptors();
  const std::size_t heap = mallinfo2().uordblks;
  for (int i = 0; i < 10; ++i) cycle();
  EXPECT_LE(gl_library_loads.load() - before, 1);
  EXPECT_EQ(open_descriptors(), fds) << "a display connection or file kept per opening";
  // A GUI context kept per opening would add its font atlas alone (half a megabyte); the software
  // GL driver's own caches add a few kilobytes per context.
  const std::size_t grown = mallinfo2().uordblks > heap ? mallinfo2().uordblks - heap : 0;
  EXPECT_LT(grown, 10u * 16u * 1024u) << "the heap grows with every opening";
#endif
}

#if !defined(_WIN32)
// A host that never sets a scale on a 150 % desktop: the editor takes the screen's DPI, asks for
// its size at that scale and opens at it; a host's own scale wins.
TEST(EditorWindow, WithoutAHostScaleTheScreensDpiSetsTheSize) {
  HostWindow window(1600, 1000);
  ASSERT_TRUE(window.ok());
  window.set_resources("Xft.dpi:\t144\n");
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
  EXPECT_EQ(editor.scaled_size(), (EditorSize{1560, 975}));
  QuietHost host;
  ASSERT_TRUE(editor.open(window.native(), host));
  int w = 0, h = 0;
  window.child_size(window.child(), w, h);
  EXPECT_EQ(w, 1560);
  EXPECT_EQ(h, 975);
  editor.close();
  Editor told(params, nullptr, nullptr);
  EXPECT_TRUE(told.set_scale(1.0));
  EXPECT_EQ(told.scaled_size(), (EditorSize{1040, 650}));
  window.set_resources("");
}
#endif

TEST(EditorWindow, OpeningFailsCleanlyWithoutAWindow) {
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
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
  EXPECT_FALSE(editor.state()->open());
}

}  // namespace
