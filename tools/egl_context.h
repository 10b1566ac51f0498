// Linux: a headless OpenGL 3.2 core context from Mesa's EGL (surfaceless platform, pbuffer), for
// offscreen renders and benchmarks.
#pragma once

#include <EGL/egl.h>

#include <string>

namespace tessel::tools {

class EglContext {
 public:
  EglContext() = default;
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;
  ~EglContext();
  // [main-thread] A w × h pbuffer with a current 3.2 core context; false with a reason when none.
  bool open(int w, int h, std::string& error);

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace tessel::tools
