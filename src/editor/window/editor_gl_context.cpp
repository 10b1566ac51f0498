#include "editor/window/editor_gl_context.h"

#if !defined(_WIN32)
#include "editor/window/x_error_trap.h"
#endif

namespace tessel {

#if defined(_WIN32)

GlContext::~GlContext() { drop_standin(); }

void GlContext::adopt_current() {
  context_ = wglGetCurrentContext();
  dc_ = wglGetCurrentDC();
  format_ = dc_ ? GetPixelFormat(dc_) : 0;
  if (format_ > 0) DescribePixelFormat(dc_, format_, sizeof pfd_, &pfd_);
}

bool GlContext::valid() const { return context_ && dc_ && format_ > 0; }

bool GlContext::make_current() {
  if (!valid()) return false;
  return wglMakeCurrent(dc_, context_) && wglGetCurrentContext() == context_;
}

void GlContext::release() {
  wglMakeCurrent(nullptr, nullptr);
  drop_standin();
}

bool GlContext::make_current_elsewhere() {
  if (!valid()) return false;
  drop_standin();
  standin_ =
      CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!standin_) return false;
  standin_dc_ = GetDC(standin_);
  if (!standin_dc_ || !SetPixelFormat(standin_dc_, format_, &pfd_) || !wglMakeCurrent(standin_dc_, context_) ||
      wglGetCurrentContext() != context_) {
    drop_standin();
    return false;
  }
  return true;
}

void GlContext::drop_standin() {
  if (!standin_) return;
  if (wglGetCurrentDC() == standin_dc_) wglMakeCurrent(nullptr, nullptr);
  if (standin_dc_) ReleaseDC(standin_, standin_dc_);
  DestroyWindow(standin_);
  standin_ = nullptr;
  standin_dc_ = nullptr;
}

HostGlContext::HostGlContext() : dc_(wglGetCurrentDC()), context_(wglGetCurrentContext()) {}

HostGlContext::~HostGlContext() {
  if (wglGetCurrentContext() == context_ && wglGetCurrentDC() == dc_) return;
  // If nothing was current before, or the old DC no longer accepts its context, the thread ends
  // with no context rather than the editor's.
  if (!context_ || !wglMakeCurrent(dc_, context_)) wglMakeCurrent(nullptr, nullptr);
}

#else

GlContext::~GlContext() { drop_standin(); }

void GlContext::adopt_current() {
  context_ = glXGetCurrentContext();
  display_ = glXGetCurrentDisplay();
  drawable_ = glXGetCurrentDrawable();
}

bool GlContext::valid() const { return context_ && display_ && drawable_; }

bool GlContext::make_current() {
  if (!valid()) return false;
  return glXMakeCurrent(display_, drawable_, context_) && glXGetCurrentContext() == context_;
}

void GlContext::release() {
  if (display_) glXMakeCurrent(display_, None, nullptr);
  drop_standin();
}

bool GlContext::make_current_elsewhere() {
  if (!valid()) return false;
  drop_standin();
  XErrorTrap trap(display_);
  int id = 0;
  if (glXQueryContext(display_, context_, GLX_FBCONFIG_ID, &id) != Success) return false;
  // Asking by config id matches just the context's own config, so configs[0] is the right one.
  const int attrs[] = {GLX_FBCONFIG_ID, id, None};
  int n = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attrs, &n);
  if (!configs) return false;
  XVisualInfo* vi = n > 0 ? glXGetVisualFromFBConfig(display_, configs[0]) : nullptr;
  XFree(configs);
  if (!vi) return false;
  const Window root = RootWindow(display_, vi->screen);
  XSetWindowAttributes a{};
  // A window whose visual differs from its parent's needs a colormap of that visual; one inherited
  // from the root would be a BadMatch.
  standin_colormap_ = XCreateColormap(display_, root, vi->visual, AllocNone);
  a.colormap = standin_colormap_;
  standin_ = XCreateWindow(display_, root, 0, 0, 1, 1, 0, vi->depth, InputOutput, vi->visual, CWColormap, &a);
  XFree(vi);
  // XCreateWindow returns an id before the server has judged the request, so the trap and the
  // current context decide success.
  const bool ok =
      standin_ && glXMakeCurrent(display_, standin_, context_) && !trap.failed() && glXGetCurrentContext() == context_;
  if (!ok) release();
  return ok;
}

void GlContext::drop_standin() {
  if (!display_) return;
  if (standin_) {
    // The context leaves the window before the window is destroyed.
    if (glXGetCurrentDrawable() == standin_) glXMakeCurrent(display_, None, nullptr);
    XDestroyWindow(display_, standin_);
    standin_ = 0;
  }
  if (standin_colormap_) {
    XFreeColormap(display_, standin_colormap_);
    standin_colormap_ = 0;
  }
}

HostGlContext::HostGlContext()
    : display_(glXGetCurrentDisplay()),
      draw_(glXGetCurrentDrawable()),
      read_(glXGetCurrentReadDrawable()),
      context_(glXGetCurrentContext()) {}

HostGlContext::~HostGlContext() {
  if (glXGetCurrentContext() == context_ && glXGetCurrentDrawable() == draw_) return;
  if (context_ && display_) {
    // GLX allows separate draw and read drawables, so both are restored.
    glXMakeContextCurrent(display_, draw_, read_, context_);
  } else if (Display* d = glXGetCurrentDisplay()) {
    glXMakeCurrent(d, None, nullptr);
  }
}

#endif

}  // namespace tessel
