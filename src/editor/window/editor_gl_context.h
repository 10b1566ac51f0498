// The editor's OpenGL context and the host's: the editor makes its own context current only for
// the work it does, gives the host back the context it had, and tears its GL objects down with
// its own context current even when its window is already gone.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

namespace tessel {

class GlContext {
 public:
  GlContext() = default;
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // [main-thread] The context current now (the window's, while it is being created) becomes
  // the editor's, with the drawable it is current on.
  void adopt_current();
  bool valid() const;
  // [main-thread] Current on the editor's window; false when it cannot be (the window is gone).
  bool make_current();
  // [main-thread] No context current.
  void release();
  // [main-thread] Current on a hidden stand-in drawable of the same pixel format; for tearing
  // down GL objects after the window went away. release() also drops the stand-in.
  bool make_current_elsewhere();

 private:
  void drop_standin();
#if defined(_WIN32)
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
  int format_ = 0;
  PIXELFORMATDESCRIPTOR pfd_{};
  HWND standin_ = nullptr;
  HDC standin_dc_ = nullptr;
#else
  Display* display_ = nullptr;
  GLXDrawable drawable_ = 0;
  GLXContext context_ = nullptr;
  Window standin_ = 0;
  Colormap standin_colormap_ = 0;
#endif
};

// [main-thread] Saves the context current on this thread (the host's, or none) and makes it
// current again when the scope ends.
class HostGlContext {
 public:
  HostGlContext();
  ~HostGlContext();
  HostGlContext(const HostGlContext&) = delete;
  HostGlContext& operator=(const HostGlContext&) = delete;

 private:
#if defined(_WIN32)
  HDC dc_;
  HGLRC context_;
#else
  Display* display_;
  GLXDrawable draw_;
  GLXDrawable read_;
  GLXContext context_;
#endif
};

}  // namespace tessel
