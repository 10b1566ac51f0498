// EditorWindow on pugl: X11 and GLX on Linux, Win32 and WGL on Windows.
#include <imgui_internal.h>

#include <algorithm>
#include <bitset>
#include <cstdio>

#include "editor/window/editor_gl_context.h"
#include "editor/window/editor_keys.h"
#include "editor/window/editor_window.h"
#include "editor/window/imgui_renderer.h"
#include "editor/window/keyboard_handover.h"
#include "editor/window/pugl_keys.h"

extern "C" {
#include <pugl/gl.h>
#include <pugl/pugl.h>
}

#if defined(_WIN32)
#include <windows.h>

#include "editor/window/win32_window_hook.h"
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "editor/window/x_error_trap.h"
#endif

namespace tessel {

namespace {

#if defined(_WIN32)
// A window class registered from a DLL outlives the DLL, so each load of the library uses a name
// of its own; a later load never finds a class whose procedure points into an unloaded copy.
const char* class_name() {
  static char name[96] = {};
  if (!name[0]) {
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    std::snprintf(name, sizeof name, "TesselEditor-%p-%llx", static_cast<void*>(&name),
                  static_cast<unsigned long long>(t.QuadPart));
  }
  return name;
}
#else
const char* class_name() { return "TesselEditor"; }
#endif

class PuglEditorWindow final : public EditorWindow {
 public:
  PuglEditorWindow(EditorSize size_px, float scale, Client& client)
      : size_px_(size_px), scale_(scale > 0.0f ? scale : 1.0f), client_(client) {}

  ~PuglEditorWindow() override {
    if (view_) {
      {
        HostGlContext keep;  // the host's context is current again when the window is gone
#if !defined(_WIN32)
        XErrorTrap trap(display());
#else
        hook_.remove();
#endif
        if (timer_) puglStopTimer(view_, 1);
        focus_.give_back();
        drop_gui();
        puglFreeView(view_);
      }
    }
    if (world_) puglFreeWorld(world_);
  }

  bool open(std::uintptr_t parent) {
    world_ = puglNewWorld(PUGL_MODULE, 0);
    if (!world_) return false;
    puglSetClassName(world_, class_name());
    view_ = puglNewView(world_);
    if (!view_) return false;
    puglSetBackend(view_, puglGlBackend());
    puglSetHandle(view_, this);
    puglSetEventFunc(view_, &PuglEditorWindow::on_event);
    // Frames are paced by the 15 ms timer: a swap that waited for a refresh would hold the host's
    // GUI thread once per open editor.
    const int hints[][2] = {{PUGL_CONTEXT_VERSION_MAJOR, 3},
                            {PUGL_CONTEXT_VERSION_MINOR, 2},
                            {PUGL_USE_COMPAT_PROFILE, 0},
                            {PUGL_USE_DEBUG_CONTEXT, 0},
                            {PUGL_RED_BITS, 8},
                            {PUGL_GREEN_BITS, 8},
                            {PUGL_BLUE_BITS, 8},
                            {PUGL_ALPHA_BITS, 8},
                            {PUGL_DEPTH_BITS, 24},
                            {PUGL_STENCIL_BITS, 8},
                            {PUGL_SAMPLES, 0},
                            {PUGL_DOUBLE_BUFFER, 1},
                            {PUGL_SWAP_INTERVAL, 0},
                            {PUGL_RESIZABLE, 0},
                            {PUGL_IGNORE_KEY_REPEAT, 0}};
    for (const auto& h : hints) puglSetViewHint(view_, static_cast<PuglViewHint>(h[0]), h[1]);
    const EditorSize hint = system_window_size(size_px_);
    puglSetSizeHint(view_, PUGL_DEFAULT_SIZE, static_cast<PuglSpan>(hint.width), static_cast<PuglSpan>(hint.height));
    puglSetParentWindow(view_, static_cast<PuglNativeView>(parent));
    HostGlContext keep;
    PuglStatus st = PUGL_SUCCESS;
    {
#if !defined(_WIN32)
      XErrorTrap trap(display());
      st = puglRealize(view_);
      if (trap.failed() && st == PUGL_SUCCESS) st = PUGL_CREATE_CONTEXT_FAILED;
#else
      st = puglRealize(view_);
#endif
    }
    if (st != PUGL_SUCCESS || !gui_.ready() || !gl_.valid()) return false;
      // Shown without taking the keyboard: the host keeps its shortcuts until a control that
      // needs keys is clicked.
#if defined(_WIN32)
    focus_.attach(hwnd());
    ShowWindow(hwnd(), SW_SHOWNA);
    hook_.install(hwnd(), [this] { release_pointer(); });
    timer_ = puglStartTimer(view_, 1, FRAME_SECONDS) == PUGL_SUCCESS;  // the host pumps messages
#else
    {
      XErrorTrap trap(display());
      focus_.attach(display(), xwindow());
      focus_.select_keys(false);
      XMapWindow(display(), xwindow());
    }
#endif
    return true;
  }

  int fd() const override {
#if defined(_WIN32)
    return -1;
#else
    return ConnectionNumber(display());
#endif
  }

  void on_fd() override {
    if (lost_) return;
    HostGlContext keep;
#if !defined(_WIN32)
    XErrorTrap trap(display());
    puglUpdate(world_, 0.0);
    if (trap.failed()) lost_ = true;
#else
    puglUpdate(world_, 0.0);
#endif
  }

  void tick() override {
    if (lost_) return;
    HostGlContext keep;
#if !defined(_WIN32)
    XErrorTrap trap(display());
    frame();
    // A parent destroyed before us takes our window with it: the frame is not drawn, and no
    // later one is tried.
    if (trap.failed()) lost_ = true;
#else
    if (!IsWindow(hwnd())) {
      lost_ = true;
      return;
    }
    frame();
#endif
  }

  void keep_pixels(bool keep) override {
    keep_pixels_ = keep;
    if (!keep) pixels_.clear();
  }

  bool read_back(std::vector<std::uint8_t>& rgba, int& width, int& height) const override {
    if (pixels_.empty()) return false;
    rgba = pixels_;
    width = static_cast<int>(pixels_size_.width);
    height = static_cast<int>(pixels_size_.height);
    return true;
  }

  std::uintptr_t native() const override { return view_ ? static_cast<std::uintptr_t>(puglGetNativeView(view_)) : 0; }
  std::uint64_t frames_drawn() const override { return frames_; }

 private:
#if defined(_WIN32)
  HWND hwnd() const { return reinterpret_cast<HWND>(puglGetNativeView(view_)); }
#else
  Display* display() const { return static_cast<Display*>(puglGetNativeWorld(world_)); }
  Window xwindow() const { return static_cast<Window>(puglGetNativeView(view_)); }
#endif

  void frame() {
    puglUpdate(world_, 0.0);
    if (lost_ || !visible()) {
#if defined(_WIN32)
      // Hidden: no frames and no timer until the window is painted again.
      if (timer_ && puglStopTimer(view_, 1) == PUGL_SUCCESS) timer_ = false;
#endif
      return;
    }
    EditorSize wanted{};
    if (client_.take_resize(wanted)) resize(wanted);
    if (!gl_.make_current()) return;
    draw();
    swap();
    gl_.release();
  }

  // [main-thread] Our window was destroyed with the host's (inside a trap on X11).
  bool window_gone() const {
#if defined(_WIN32)
    return !IsWindow(hwnd());
#else
    XWindowAttributes a{};
    return !XGetWindowAttributes(display(), xwindow(), &a);
#endif
  }

  bool visible() const {
#if defined(_WIN32)
    return IsWindowVisible(hwnd()) != FALSE;
#else
    // A host that hides its own window leaves ours mapped but not viewable, with no event to us.
    XWindowAttributes a{};
    return XGetWindowAttributes(display(), xwindow(), &a) && a.map_state == IsViewable;
#endif
  }

  // The GUI's GL objects go with our context current: on our window, or on a stand-in drawable
  // when the window is already gone, never in whatever context happens to be current.
  void drop_gui() {
    if (!gui_.ready()) return;
    if (!lost_ && window_gone()) lost_ = true;
    if (!lost_ && gl_.make_current()) {
      gui_.destroy();
      gl_.release();
    } else if (gl_.make_current_elsewhere()) {
      gui_.destroy();
      gl_.release();
    } else {
      gui_.abandon();
    }
  }

  void resize(EditorSize px) {
    px = system_window_size(px);
    if (puglSetSize(view_, px.width, px.height) == PUGL_SUCCESS) size_px_ = px;
  }

  void draw() {
    const int w = static_cast<int>(size_px_.width), h = static_cast<int>(size_px_.height);
    gui_.frame(
        w, h, puglGetTime(world_),
        [this] {
          client_.draw(pointer_);
          key_mode_ = key_mode_after_frame();
          frame_saw_button_ = ImGui::IsAnyMouseDown();
        },
        keep_pixels_ ? &pixels_ : nullptr);
    if (keep_pixels_) pixels_size_ = size_px_;
    ++frames_;
    catch_up_pointer();
    follow_keyboard();
  }

  // ImGui reads the pointer once per frame: what came after a press that no frame has shown yet
  // (a move, the release) waits for that frame, so a slow frame never loses where a click began
  // nor a quick click altogether.
  void move_pointer(ImGuiIO& io, ImVec2 p) {
    if (press_unseen_) {
      later_pointer_ = p;
      return;
    }
    io.MousePos = p;
    pointer_ = p;
  }
  void catch_up_pointer() {
    if (!press_unseen_) return;
    press_unseen_ = false;
    ImGuiRenderer::Current current(gui_);
    ImGuiIO& io = ImGui::GetIO();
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

  void swap() {
#if defined(_WIN32)
    SwapBuffers(GetDC(hwnd()));
#else
    glXSwapBuffers(display(), xwindow());
#endif
  }

  // The keyboard is taken when a click gave a control that needs keys the keyboard, and handed
  // back to whoever had it as soon as no control needs it any more.
  void follow_keyboard() {
    const bool pressed = clicked_;
    // A click ends with the first frame that shows every button up.
    if (clicked_ && !frame_saw_button_ && !press_unseen_) clicked_ = false;
    if (key_mode_ != KeyMode::Off && pressed && !focus_.taken()) focus_.take();
    if (key_mode_ == KeyMode::Off && focus_.taken()) focus_.give_back();
  }

  // A key the editor does not keep goes to the host's window as it came.
  void forward_key([[maybe_unused]] const PuglKeyEvent& k) {
#if defined(_WIN32)
    focus_.forward(hook_.keystroke());
#else
    Keystroke x;
    x.release = k.type == PUGL_KEY_RELEASE;
    x.keycode = k.keycode;
    x.state = ((k.state & PUGL_MOD_SHIFT) ? ShiftMask : 0u) | ((k.state & PUGL_MOD_CTRL) ? ControlMask : 0u) |
              ((k.state & PUGL_MOD_ALT) ? Mod1Mask : 0u) | ((k.state & PUGL_MOD_SUPER) ? Mod4Mask : 0u);
    x.time = static_cast<Time>(k.time * 1e3);
    x.x = static_cast<int>(k.x);
    x.y = static_cast<int>(k.y);
    x.x_root = static_cast<int>(k.xRoot);
    x.y_root = static_cast<int>(k.yRoot);
    focus_.forward(x);
#endif
  }

  // Ends every drag: the pointer's buttons are up for the next frame, so the frame ends open
  // gestures and the resize corner lets go.
  void release_pointer() {
    for (bool& b : later_release_) b = false;
    press_unseen_ = false;
    if (!gui_.ready()) return;
    ImGuiRenderer::Current current(gui_);
    ImGuiIO& io = ImGui::GetIO();
    for (bool& b : io.MouseDown) b = false;
  }

  void release_keys() {
    if (!gui_.ready()) return;
    ImGuiRenderer::Current current(gui_);
    ImGuiIO& io = ImGui::GetIO();
    for (bool& k : io.KeysDown) k = false;
    io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
  }

  static PuglStatus on_event(PuglView* view, const PuglEvent* event) {
    auto* self = static_cast<PuglEditorWindow*>(puglGetHandle(view));
    return self->handle(*event);
  }

  PuglStatus handle(const PuglEvent& e) {
    switch (e.type) {
      case PUGL_CREATE:
        gl_.adopt_current();
        if (gui_.create(scale_)) {
          ImGuiRenderer::Current current(gui_);
          install_key_map(ImGui::GetIO());
        }
        return PUGL_SUCCESS;
      case PUGL_DESTROY: return PUGL_SUCCESS;  // the GUI is dropped before the view (drop_gui)
      case PUGL_CONFIGURE:
        if (e.configure.width > 0 && e.configure.height > 0) size_px_ = {e.configure.width, e.configure.height};
        return PUGL_SUCCESS;
      case PUGL_EXPOSE:
        if (!lost_) draw();
#if defined(_WIN32)
        // Painted again after being hidden: frames resume.
        if (!timer_ && !lost_) timer_ = puglStartTimer(view_, 1, FRAME_SECONDS) == PUGL_SUCCESS;
#endif
        return PUGL_SUCCESS;
      case PUGL_TIMER: tick(); return PUGL_SUCCESS;
      default: break;
    }
    if (!gui_.ready()) return PUGL_SUCCESS;
    ImGuiRenderer::Current current(gui_);
    ImGuiIO& io = ImGui::GetIO();
    const auto point = [this](double x, double y) {
      return ImVec2(static_cast<float>(x) / scale_, static_cast<float>(y) / scale_);
    };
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
      case PUGL_KEY_RELEASE: {
        KeyMods mods{(e.key.state & PUGL_MOD_CTRL) != 0, (e.key.state & PUGL_MOD_ALT) != 0,
                     (e.key.state & PUGL_MOD_SUPER) != 0};
#if defined(_WIN32)
        // A system keystroke is Alt's even when the key state has not caught up with it.
        const Keystroke& ks = hook_.keystroke();
        if ((ks.message == WM_SYSKEYDOWN || ks.message == WM_SYSKEYUP) && (ks.lparam & (1 << 29))) mods.alt = true;
#endif
        const std::uint32_t lower = e.key.key >= 'A' && e.key.key <= 'Z' ? e.key.key - 'A' + 'a' : e.key.key;
        const std::size_t code = e.key.keycode % forwarded_.size();
        const bool press = e.type == PUGL_KEY_PRESS;
        const bool keep = press ? editor_uses_key(key_kind(e.key.key), lower, mods, key_mode_) : !forwarded_[code];
        last_key_kept_ = keep;
        set_mods(io, e.key.state);
        const int k = imgui_key_index(e.key.key);
        // A release always reaches ImGui, so no key stays down there.
        if (k >= 0 && k < IM_ARRAYSIZE(io.KeysDown) && (keep || !press)) io.KeysDown[k] = press;
        if (!keep) forward_key(e.key);
        forwarded_[code] = press && !keep;
#if defined(_WIN32)
        if (press) hook_.pass_characters(keep);
#endif
        break;
      }
      case PUGL_TEXT:
        // The text of a key goes where its key went (the host makes its own from the key);
        // control characters come as key presses.
        if (!last_key_kept_) break;
        if (e.text.character >= 0x20 && e.text.character != 0x7F) io.AddInputCharacter(e.text.character);
        break;
      case PUGL_FOCUS_OUT:
        for (bool& k : io.KeysDown) k = false;
        io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
        for (bool& b : io.MouseDown) b = false;
        for (bool& b : later_release_) b = false;
        press_unseen_ = false;
        // The host took the keyboard back: keys under the pointer are the host's again.
        if (e.focus.mode == PUGL_CROSSING_NORMAL) focus_.lost();
        break;
      default: break;
    }
    return PUGL_SUCCESS;
  }

  PuglWorld* world_ = nullptr;
  PuglView* view_ = nullptr;
  EditorSize size_px_;
  float scale_;
  Client& client_;
  ImGuiRenderer gui_;
  GlContext gl_;
  bool timer_ = false;
  bool lost_ = false;
  bool keep_pixels_ = false;
  std::vector<std::uint8_t> pixels_;
  EditorSize pixels_size_{};
  std::optional<ImVec2> pointer_;
  std::uint64_t frames_ = 0;
  bool frame_saw_button_ = false;
  bool press_unseen_ = false;
  bool later_release_[5] = {};
  std::optional<ImVec2> later_pointer_;
  bool clicked_ = false;
  KeyMode key_mode_ = KeyMode::Off;
  KeyboardFocus focus_;
  bool last_key_kept_ = true;
  std::bitset<512> forwarded_;
#if defined(_WIN32)
  Win32WindowHook hook_;
#endif
};

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::open(std::uintptr_t parent, EditorSize size_px, float scale,
                                                 Client& client) {
  auto w = std::make_unique<PuglEditorWindow>(size_px, scale, client);
  if (!w->open(parent)) return nullptr;
  return w;
}

}  // namespace tessel
