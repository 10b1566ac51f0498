// EditorWindow on pugl: X11 and GLX on Linux, Win32 and WGL on Windows.
#include <atomic>
#include <cstdio>

#include "editor_gui.h"
#include "editor_window.h"

extern "C" {
#include <pugl/gl.h>
#include <pugl/pugl.h>
}

#if defined(_WIN32)
#include <windows.h>
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

namespace tessel {

namespace {

#if defined(_WIN32)
// A window class registered from a DLL outlives the DLL, so each load of the library uses a name
// of its own; a later load never finds a class whose procedure points into an unloaded copy.
const char* class_name() {
  // Filled on the first call and reused after it: the address tells apart copies loaded at the
  // same time, the counter a later load at the same address.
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

// X errors on our display connection (a parent destroyed before us, a refused GL context) go to
// the process's handler, which by default ends the host: while a trap lives they are counted.
std::atomic<int> x_errors{0};
int count_x_error(Display*, XErrorEvent*) {
  x_errors.fetch_add(1);
  return 0;
}
class XErrorTrap {
 public:
  // The count belongs to the file, not to the trap, and starts again from zero here; this relies
  // on traps not nesting, as in open() and the destructor.
  explicit XErrorTrap(Display* d) : display_(d), saved_(XSetErrorHandler(count_x_error)) { x_errors.store(0); }
  ~XErrorTrap() {
    // X errors arrive after the call that caused them, so this round trip brings in the
    // outstanding ones while the counting handler is still installed.
    if (display_) XSync(display_, False);
    XSetErrorHandler(saved_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  bool failed() {
    if (display_) XSync(display_, False);
    return x_errors.load() != 0;
  }

 private:
  Display* display_;
  int (*saved_)(Display*, XErrorEvent*);
};
#endif

// ImGui's key indices for pugl's keys: characters below 256 as themselves, special keys after.
constexpr int SPECIAL_BASE = 256;
// Gives the slot in io.KeysDown: 'C' (67) and 'c' both give 99, F1 gives 256 and the code after it
// 257. It has to agree with install_key_map(), whose slots ImGui looks up.
int key_index(std::uint32_t key) {
  if (key < 256) return (key >= 'A' && key <= 'Z') ? static_cast<int>(key - 'A' + 'a') : static_cast<int>(key);
  if (key >= PUGL_KEY_F1 && key <= PUGL_KEY_PAUSE) return SPECIAL_BASE + static_cast<int>(key - PUGL_KEY_F1);
  return -1;
}

void install_key_map(ImGuiIO& io) {
  auto special = [](PuglKey k) { return SPECIAL_BASE + static_cast<int>(k - PUGL_KEY_F1); };
  io.KeyMap[ImGuiKey_Tab] = '\t';
  io.KeyMap[ImGuiKey_LeftArrow] = special(PUGL_KEY_LEFT);
  io.KeyMap[ImGuiKey_RightArrow] = special(PUGL_KEY_RIGHT);
  io.KeyMap[ImGuiKey_UpArrow] = special(PUGL_KEY_UP);
  io.KeyMap[ImGuiKey_DownArrow] = special(PUGL_KEY_DOWN);
  io.KeyMap[ImGuiKey_PageUp] = special(PUGL_KEY_PAGE_UP);
  io.KeyMap[ImGuiKey_PageDown] = special(PUGL_KEY_PAGE_DOWN);
  io.KeyMap[ImGuiKey_Home] = special(PUGL_KEY_HOME);
  io.KeyMap[ImGuiKey_End] = special(PUGL_KEY_END);
  io.KeyMap[ImGuiKey_Insert] = special(PUGL_KEY_INSERT);
  io.KeyMap[ImGuiKey_Delete] = PUGL_KEY_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = PUGL_KEY_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = ' ';
  io.KeyMap[ImGuiKey_Enter] = '\r';
  io.KeyMap[ImGuiKey_Escape] = PUGL_KEY_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = '\n';
  io.KeyMap[ImGuiKey_A] = 'a';
  io.KeyMap[ImGuiKey_C] = 'c';
  io.KeyMap[ImGuiKey_V] = 'v';
  io.KeyMap[ImGuiKey_X] = 'x';
  io.KeyMap[ImGuiKey_Y] = 'y';
  io.KeyMap[ImGuiKey_Z] = 'z';
}

// Sets all four flags from the state an event carries, not from presses of the modifier keys, so a
// modifier changed while the focus was elsewhere is put right by the next such event.
void set_mods(ImGuiIO& io, PuglMods m) {
  io.KeyShift = (m & PUGL_MOD_SHIFT) != 0;
  io.KeyCtrl = (m & PUGL_MOD_CTRL) != 0;
  io.KeyAlt = (m & PUGL_MOD_ALT) != 0;
  io.KeySuper = (m & PUGL_MOD_SUPER) != 0;
}

// An editor window made of one pugl world and one view. pugl calls back into handle() from inside
// puglRealize, puglUpdate and puglFreeView, so the members those events touch must be usable
// during these calls. Frames come from tick() and from expose events, and both go through draw().
class PuglEditorWindow final : public EditorWindow {
 public:
  // A scale that is zero, negative or NaN becomes 1, because pointer positions are divided by it.
  PuglEditorWindow(EditorSize size_px, float scale, Client& client)
      : size_px_(size_px), scale_(scale > 0.0f ? scale : 1.0f), client_(client) {}

  ~PuglEditorWindow() override {
    // open() may have stopped partway, so the view or the world can still be null.
    if (view_) {
#if !defined(_WIN32)
      // Its scope ends before puglFreeWorld, because the trap's destructor still syncs the world's
      // display connection.
      XErrorTrap trap(static_cast<Display*>(puglGetNativeWorld(world_)));
#endif
      if (timer_) puglStopTimer(view_, 1);
      puglFreeView(view_);  // its DESTROY event drops the GUI with the GL context current
    }
    if (world_) puglFreeWorld(world_);
  }

  // Returns false at the first failure and leaves what was already made to the destructor. The
  // handle and the event function are set before puglRealize, because that call sends PUGL_CREATE,
  // where the GUI is made.
  bool open(std::uintptr_t parent) {
    world_ = puglNewWorld(PUGL_MODULE, 0);
    if (!world_) return false;
    puglSetClassName(world_, class_name());
    view_ = puglNewView(world_);
    if (!view_) return false;
    puglSetBackend(view_, puglGlBackend());
    puglSetHandle(view_, this);
    puglSetEventFunc(view_, &PuglEditorWindow::on_event);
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
                            {PUGL_SWAP_INTERVAL, 1},
                            {PUGL_RESIZABLE, 0},
                            {PUGL_IGNORE_KEY_REPEAT, 0}};
    for (const auto& h : hints) puglSetViewHint(view_, static_cast<PuglViewHint>(h[0]), h[1]);
    // Held to 1..32767 before the narrowing cast: 0 becomes 1 and 40000 becomes 32767.
    const PuglSpan w =
        static_cast<PuglSpan>(std::max<std::uint32_t>(1, std::min<std::uint32_t>(size_px_.width, 32767)));
    const PuglSpan h =
        static_cast<PuglSpan>(std::max<std::uint32_t>(1, std::min<std::uint32_t>(size_px_.height, 32767)));
    puglSetSizeHint(view_, PUGL_DEFAULT_SIZE, w, h);
    puglSetParentWindow(view_, static_cast<PuglNativeView>(parent));
    PuglStatus st = PUGL_SUCCESS;
    {
#if !defined(_WIN32)
      XErrorTrap trap(static_cast<Display*>(puglGetNativeWorld(world_)));
      st = puglRealize(view_);
      // An X error can come back although puglRealize reported success, so that counts as a
      // failure too; a failure pugl reported itself keeps its status.
      if (trap.failed() && st == PUGL_SUCCESS) st = PUGL_CREATE_CONTEXT_FAILED;
#else
      st = puglRealize(view_);
#endif
    }
    // A GUI that could not be created shows only here, since the create event returns success
    // either way.
    if (st != PUGL_SUCCESS || !gui_.ready()) return false;
    puglShow(view_);
#if defined(_WIN32)
    // The host pumps the window's messages; the window's own timer drives the frames.
    timer_ = puglStartTimer(view_, 1, FRAME_SECONDS) == PUGL_SUCCESS;
#endif
    return true;
  }

  int fd() const override {
#if defined(_WIN32)
    return -1;
#else
    return ConnectionNumber(static_cast<Display*>(puglGetNativeWorld(world_)));
#endif
  }

  // The zero timeout handles what is waiting and returns without blocking.
  void on_fd() override { puglUpdate(world_, 0.0); }

  // Events are handled before drawing, so the frame shows the latest input and size. A resize the
  // client asks for comes before the GL context is entered.
  void tick() override {
    puglUpdate(world_, 0.0);
    EditorSize wanted{};
    if (client_.take_resize(wanted)) resize(wanted);
    // Without a context the frame is skipped; the events and the resize above have already taken
    // effect.
    if (puglEnterContext(view_) != PUGL_SUCCESS) return;
    draw();
    swap();
    puglLeaveContext(view_);
  }

  // Turning this off also drops the held picture, so read_back() returns false until a frame has
  // been drawn with it on again.
  void keep_pixels(bool keep) override {
    keep_pixels_ = keep;
    if (!keep) pixels_.clear();
  }

  // Gives the last kept frame with the size it was drawn at, which can differ from the window's
  // present size. The outputs stay untouched when there is no frame.
  bool read_back(std::vector<std::uint8_t>& rgba, int& width, int& height) const override {
    if (pixels_.empty()) return false;
    rgba = pixels_;
    width = static_cast<int>(pixels_size_.width);
    height = static_cast<int>(pixels_size_.height);
    return true;
  }

  std::uintptr_t native() const override { return view_ ? static_cast<std::uintptr_t>(puglGetNativeView(view_)) : 0; }

 private:
  void resize(EditorSize px) {
    px.width = std::max<std::uint32_t>(1, std::min<std::uint32_t>(px.width, 32767));
    px.height = std::max<std::uint32_t>(1, std::min<std::uint32_t>(px.height, 32767));
    // When pugl refuses the size, size_px_ stays as it was and drawing goes on at the old size.
    if (puglSetSize(view_, px.width, px.height) == PUGL_SUCCESS) size_px_ = px;
  }

  // Needs the GL context current: tick() enters it itself, and pugl does so around an expose
  // event.
  void draw() {
    const int w = static_cast<int>(size_px_.width), h = static_cast<int>(size_px_.height);
    gui_.frame(
        w, h, puglGetTime(world_), [this] { client_.draw(pointer_); }, keep_pixels_ ? &pixels_ : nullptr);
    if (keep_pixels_) pixels_size_ = size_px_;
  }

  // Only for frames drawn by tick(); after an expose event pugl swaps the buffers itself.
  void swap() {
#if defined(_WIN32)
    SwapBuffers(GetDC(reinterpret_cast<HWND>(puglGetNativeView(view_))));
#else
    glXSwapBuffers(static_cast<Display*>(puglGetNativeWorld(world_)), static_cast<Window>(puglGetNativeView(view_)));
#endif
  }

  static PuglStatus on_event(PuglView* view, const PuglEvent* event) {
    auto* self = static_cast<PuglEditorWindow*>(puglGetHandle(view));
    return self->handle(*event);
  }

  // Works in two steps: creation, destruction, size and drawing come first, as they must work
  // without a ready GUI or manage its context themselves; input follows, with the GUI ready and
  // its ImGui context current.
  PuglStatus handle(const PuglEvent& e) {
    switch (e.type) {
      case PUGL_CREATE:
        if (gui_.create(scale_)) {
          EditorGui::Current current(gui_);
          install_key_map(ImGui::GetIO());
        }
        return PUGL_SUCCESS;
      case PUGL_DESTROY: gui_.destroy(); return PUGL_SUCCESS;
      case PUGL_CONFIGURE:
        // A zero width or height is ignored, so the last usable size stays for drawing.
        if (e.configure.width > 0 && e.configure.height > 0) size_px_ = {e.configure.width, e.configure.height};
        return PUGL_SUCCESS;
      case PUGL_EXPOSE: draw(); return PUGL_SUCCESS;
      case PUGL_TIMER: tick(); return PUGL_SUCCESS;
      default: break;
    }
    if (!gui_.ready()) return PUGL_SUCCESS;
    EditorGui::Current current(gui_);
    ImGuiIO& io = ImGui::GetIO();
    // From window pixels to ImGui's units: at a scale of 2, pixel (300, 100) becomes (150, 50).
    const auto point = [this](double x, double y) {
      return ImVec2(static_cast<float>(x) / scale_, static_cast<float>(y) / scale_);
    };
    switch (e.type) {
      case PUGL_MOTION:
        io.MousePos = point(e.motion.x, e.motion.y);
        pointer_ = io.MousePos;
        set_mods(io, e.motion.state);
        break;
      case PUGL_BUTTON_PRESS:
      case PUGL_BUTTON_RELEASE:
        io.MousePos = point(e.button.x, e.button.y);
        pointer_ = io.MousePos;
        set_mods(io, e.button.state);
        // ImGui's MouseDown has five entries; a higher button would write past its end.
        if (e.button.button < 5) io.MouseDown[e.button.button] = e.type == PUGL_BUTTON_PRESS;
        // The child window takes the keyboard when clicked, so the knobs get their arrow keys.
        if (e.type == PUGL_BUTTON_PRESS) puglGrabFocus(view_);
        break;
      case PUGL_SCROLL:
        // Added rather than assigned, so several scroll events between two frames sum up.
        io.MouseWheel += static_cast<float>(e.scroll.dy);
        io.MouseWheelH += static_cast<float>(e.scroll.dx);
        break;
      case PUGL_POINTER_OUT:
        // While a button is held the last position stays, so a drag survives leaving the window.
        // Otherwise ImGui gets the far-off position that means no pointer, and the client an empty
        // one.
        if (!ImGui::IsAnyMouseDown()) {
          io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
          pointer_.reset();
        }
        break;
      case PUGL_KEY_PRESS:
      case PUGL_KEY_RELEASE: {
        set_mods(io, e.key.state);
        const int k = key_index(e.key.key);
        // Drops keys without a slot (-1) and slots beyond the end of the array.
        if (k >= 0 && k < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[k] = e.type == PUGL_KEY_PRESS;
        break;
      }
      case PUGL_TEXT:
        // Control characters come as key presses.
        if (e.text.character >= 0x20 && e.text.character != 0x7F) io.AddInputCharacter(e.text.character);
        break;
      case PUGL_FOCUS_OUT:
        // A key released while the focus is elsewhere sends no release here, so it would stay down
        // for ImGui.
        for (bool& k : io.KeysDown) k = false;
        io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
        break;
      default: break;
    }
    return PUGL_SUCCESS;
  }

  PuglWorld* world_ = nullptr;
  PuglView* view_ = nullptr;
  EditorSize size_px_;
  float scale_;
  // Not owned: it must outlive the window, which calls it while drawing and in tick().
  Client& client_;
  EditorGui gui_;
  bool timer_ = false;
  bool keep_pixels_ = false;
  std::vector<std::uint8_t> pixels_;
  EditorSize pixels_size_{};
  std::optional<ImVec2> pointer_;
};

}  // namespace

// On failure the partly opened window is destroyed with `w`, and the caller gets null.
std::unique_ptr<EditorWindow> EditorWindow::open(std::uintptr_t parent, EditorSize size_px, float scale,
                                                 Client& client) {
  auto w = std::make_unique<PuglEditorWindow>(size_px, scale, client);
  if (!w->open(parent)) return nullptr;
  return w;
}

}  // namespace tessel
