// EditorWindow on pugl: X11 and GLX on Linux, Win32 and WGL on Windows. The window, its GL
// context and its frames live here; what its input means for ImGui lives in EditorInput.
#include <algorithm>

#include "editor/window/editor_gl_context.h"
#include "editor/window/editor_input.h"
#include "editor/window/editor_window.h"
#include "editor/window/imgui_renderer.h"
#include "editor/window/keyboard_handover.h"
#include "editor/window/native_view.h"
#include "editor/window/pugl_keys.h"

extern "C" {
#include <pugl/gl.h>
#include <pugl/pugl.h>
}

#if defined(_WIN32)
#include <windows.h>

#include "editor/window/win32_window_hook.h"
#else
#include <X11/Xlib.h>

#include "editor/window/x_error_trap.h"
#endif

namespace tessel {

namespace {

class PuglEditorWindow final : public EditorWindow {
 public:
  PuglEditorWindow(EditorSize size_px, float scale, Client& client)
      : size_px_(size_px), scale_(scale > 0.0f ? scale : 1.0f), client_(client), input_(scale_) {}

  ~PuglEditorWindow() override {
    if (view_) {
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
    if (world_) puglFreeWorld(world_);
  }

  bool open(std::uintptr_t parent) {
    world_ = puglNewWorld(PUGL_MODULE, 0);
    if (!world_) return false;
    puglSetClassName(world_, editor_class_name());
    view_ = puglNewView(world_);
    if (!view_) return false;
    puglSetBackend(view_, puglGlBackend());
    puglSetHandle(view_, this);
    puglSetEventFunc(view_, &PuglEditorWindow::on_event);
    // Frames are paced by the timer: a swap that waited for a refresh would hold the host's GUI
    // thread once per open editor.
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
      // Shown without taking the keyboard: the host keeps its shortcuts until a control that needs
      // keys is clicked.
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

  void set_shown(bool shown) override {
    if (lost_) return;
#if !defined(_WIN32)
    XErrorTrap trap(display());
#endif
    view_show(view_, shown);
    if (shown) gui_.redraw();
  }

  void keep_pixels(bool keep) override {
    keep_pixels_ = keep;
    // The next frame is drawn even when it equals the one on screen, so there are pixels to keep.
    if (keep) gui_.redraw();
    if (!keep) pixels_.clear();
  }

  bool read_back(std::vector<std::uint8_t>& rgba, int& width, int& height) const override {
    if (pixels_.empty()) return false;
    rgba = pixels_;
    width = static_cast<int>(pixels_size_.width);
    height = static_cast<int>(pixels_size_.height);
    return true;
  }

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
    if (lost_ || !view_visible(view_)) {
#if defined(_WIN32)
      // Hidden: no frames and no timer until the window is painted again.
      if (timer_ && !view_minimised(view_) && puglStopTimer(view_, 1) == PUGL_SUCCESS) timer_ = false;
#endif
      return;
    }
    EditorSize wanted{};
    if (client_.take_resize(wanted)) resize(wanted);
    if (!gl_.make_current()) return;
    if (draw()) view_swap(view_);
    gl_.release();
  }

  // The GUI's GL objects go with our context current: on our window, or on a stand-in drawable
  // when the window is already gone, never in whatever context happens to be current.
  void drop_gui() {
    if (!gui_.ready()) return;
    if (!lost_ && view_gone(view_)) lost_ = true;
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

  // [main-thread] Builds the frame; true when it was drawn (it differs from the one on screen).
  bool draw() {
    const int w = static_cast<int>(size_px_.width), h = static_cast<int>(size_px_.height);
    const bool drawn = gui_.frame(
        w, h, puglGetTime(world_),
        [this] {
          client_.draw(input_.pointer());
          input_.after_content();
        },
        keep_pixels_ ? &pixels_ : nullptr);
    if (drawn) {
      if (keep_pixels_) pixels_size_ = size_px_;
      ++frames_;
    }
    ImGuiRenderer::Current current(gui_);
    const EditorInput::KeyboardStep step = input_.after_frame(ImGui::GetIO());
    if (step.take && !focus_.taken()) focus_.take();
    if (step.give_back && focus_.taken()) focus_.give_back();
    return drawn;
  }

  // A key the editor does not keep goes to the host's window as it came.
  void forward_key([[maybe_unused]] const PuglKeyEvent& k) {
#if defined(_WIN32)
    focus_.forward(hook_.keystroke());
#else
    focus_.forward(keystroke_of(k));
#endif
  }

  // Ends every drag: the pointer's buttons are up for the next frame, so the frame ends open
  // gestures and the resize corner lets go.
  void release_pointer() {
    if (!gui_.ready()) return;
    ImGuiRenderer::Current current(gui_);
    input_.release_pointer(ImGui::GetIO());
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
          // A frame equal to the one on screen is not drawn again: an idle editor costs the
          // host's GUI thread the building of a frame, not the GL's drawing of it.
          gui_.skip_unchanged(true);
          ImGuiRenderer::Current current(gui_);
          install_key_map(ImGui::GetIO());
        }
        return PUGL_SUCCESS;
      case PUGL_DESTROY: return PUGL_SUCCESS;  // the GUI is dropped before the view (drop_gui)
      case PUGL_CONFIGURE:
        if (e.configure.width > 0 && e.configure.height > 0) size_px_ = {e.configure.width, e.configure.height};
        gui_.redraw();
        return PUGL_SUCCESS;
      case PUGL_EXPOSE:
        // The system asks for the window's pixels again (pugl swaps the buffers after this).
        gui_.redraw();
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
    bool system_alt = false;
#if defined(_WIN32)
    // A system keystroke is Alt's even when the key state has not caught up with it.
    const Keystroke& ks = hook_.keystroke();
    system_alt = (ks.message == WM_SYSKEYDOWN || ks.message == WM_SYSKEYUP) && (ks.lparam & (1 << 29));
#endif
    const EditorInput::Outcome out = input_.handle(e, ImGui::GetIO(), system_alt);
    if (out.forward) forward_key(e.key);
#if defined(_WIN32)
    if (out.key && e.type == PUGL_KEY_PRESS) hook_.pass_characters(out.kept);
#endif
    if (out.lost_keyboard) focus_.lost();
    return PUGL_SUCCESS;
  }

  PuglWorld* world_ = nullptr;
  PuglView* view_ = nullptr;
  EditorSize size_px_;
  float scale_;
  Client& client_;
  ImGuiRenderer gui_;
  GlContext gl_;
  EditorInput input_;
  KeyboardFocus focus_;
  bool timer_ = false;
  bool lost_ = false;
  bool keep_pixels_ = false;
  std::vector<std::uint8_t> pixels_;
  EditorSize pixels_size_{};
  std::uint64_t frames_ = 0;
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
