/*
 * Takes a display through initialisation, config choice, a pbuffer surface and a context, and
 * leaves them current on the calling thread. open() stores the display, surface and context in
 * members as it obtains them and returns at the first failure without cleaning up. The destructor
 * releases whatever such an attempt left, telling what exists by EGL's null handle values.
 */
#include "egl_context.h"

#include <EGL/eglext.h>

namespace tessel::tools {

EglContext::~EglContext() {
  if (display_ == EGL_NO_DISPLAY) return;
  // Unbound first, because EGL puts off destroying a context or surface that is still current.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  eglTerminate(display_);
}

bool EglContext::open(int w, int h, std::string& error) {
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // The entry point is an extension looked up at run time; without it, or without a display from
  // it, the default display is tried.
  if (get_platform_display)
    display_ = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
    error = "no EGL display";
    return false;
  }
  // Must precede eglCreateContext, which creates for the bound API; EGL starts out bound to OpenGL
  // ES.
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
  // The call can succeed with no match, hence the test on n.
  if (!eglChooseConfig(display_, config_attrs, &config, 1, &n) || n < 1) {
    error = "no EGL config";
    return false;
  }
  const EGLint surface_attrs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
  surface_ = eglCreatePbufferSurface(display_, config, surface_attrs);
  const EGLint context_attrs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attrs);
  // Both creations are checked here; the short circuit keeps null handles from eglMakeCurrent.
  if (surface_ == EGL_NO_SURFACE || context_ == EGL_NO_CONTEXT ||
      !eglMakeCurrent(display_, surface_, surface_, context_)) {
    error = "no OpenGL 3.2 core context";
    return false;
  }
  return true;
}

}  // namespace tessel::tools
