// X11 only: errors of the editor's own display connection are caught while its work runs instead
// of going to the host's handler, which by default ends the process.
#pragma once

#include <X11/Xlib.h>

namespace tessel {

// [main-thread] While it lives, X errors on `display` are counted instead of going to the
// process's handler (which by default ends the process); errors on other connections still go
// to the handler that was installed before.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // Waits for the server to answer everything sent so far; true when an error came back.
  bool failed();

 private:
  static int on_error(Display* display, XErrorEvent* error);
  Display* display_;
  XErrorTrap* outer_;
  int (*saved_)(Display*, XErrorEvent*);
  int errors_ = 0;
};

}  // namespace tessel
