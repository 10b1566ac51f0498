// Linux: a headless OpenGL 3.2 core context from Mesa's EGL (surfaceless platform, pbuffer).
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "editor/window/imgui_renderer.h"
#include "render_editor.h"

namespace tessel::tools {

namespace {

class NoGestures final : public GesturePath {
 public:
  void begin(std::size_t) override {}
  void set(std::size_t, double) override {}
  void end(std::size_t) override {}
};

struct EglContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  ~EglContext() {
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglTerminate(display);
  }
  bool open(int w, int h, std::string& error) {
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display)
      display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
      error = "no EGL display";
      return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
      error = "EGL has no desktop OpenGL";
      return false;
    }
    const EGLint config_attrs[] = {EGL_SURFACE_TYPE,
                                   EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_BIT,
                                   EGL_RED_SIZE,
                                   8,
                                   EGL_GREEN_SIZE,
                                   8,
                                   EGL_BLUE_SIZE,
                                   8,
                                   EGL_ALPHA_SIZE,
                                   8,
                                   EGL_DEPTH_SIZE,
                                   24,
                                   EGL_STENCIL_SIZE,
                                   8,
                                   EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    if (!eglChooseConfig(display, config_attrs, &config, 1, &n) || n < 1) {
      error = "no EGL config";
      return false;
    }
    const EGLint surface_attrs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surface_attrs);
    const EGLint context_attrs[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attrs);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
      error = "no OpenGL 3.2 core context";
      return false;
    }
    return true;
  }
};

}  // namespace

bool render_editor(Editor& editor, const RenderRequest& r, Image& out, std::string& error) {
  editor.params()->editor.set_size(r.size);
  const EditorSize px = Editor::scale_size(r.size, r.scale);
  EglContext egl;
  if (!egl.open(static_cast<int>(px.width), static_cast<int>(px.height), error)) return false;
  editor.edit_ui_state([&](EditorUiState& s) { s.view = r.view; });
  ImGuiRenderer gui;
  if (!gui.create(r.scale,
                  r.rgba_font_texture ? ImGuiRenderer::FontTexture::Rgba : ImGuiRenderer::FontTexture::OneChannel)) {
    error = "the GUI renderer did not start";
    return false;
  }
  NoGestures gestures;
  out.width = static_cast<int>(px.width);
  out.height = static_cast<int>(px.height);
  for (int i = 0; i < r.frames; ++i)
    gui.frame(
        out.width, out.height, i / 60.0, [&] { editor.draw_frame(gestures); }, i + 1 == r.frames ? &out.rgba : nullptr);
  gui.destroy();
  if (out.rgba.empty()) {
    error = "reading the pixels failed";
    return false;
  }
  return true;
}

}  // namespace tessel::tools
