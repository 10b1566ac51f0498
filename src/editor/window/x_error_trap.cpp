/*
 * Traps nest through a per-thread chain: each one remembers the trap outside it and the handler it
 * replaced, so they must end in the reverse order of their making.
 */
#include "editor/window/x_error_trap.h"

namespace tessel {

namespace {
thread_local XErrorTrap* innermost = nullptr;
}

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), outer_(innermost), saved_(XSetErrorHandler(&XErrorTrap::on_error)) {
  innermost = this;
}

XErrorTrap::~XErrorTrap() {
  if (display_) XSync(display_, False);
  innermost = outer_;
  XSetErrorHandler(saved_);
}

bool XErrorTrap::failed() {
  if (display_) XSync(display_, False);
  return errors_ != 0;
}

int XErrorTrap::on_error(Display* display, XErrorEvent* error) {
  for (XErrorTrap* t = innermost; t; t = t->outer_) {
    if (t->display_ == display) {
      ++t->errors_;
      return 0;
    }
  }
  // No trap watches this connection. The outermost trap holds the handler from before the chain
  // began; an inner one would normally hold this very function.
  XErrorTrap* outermost = innermost;
  while (outermost && outermost->outer_) outermost = outermost->outer_;
  if (outermost && outermost->saved_) return outermost->saved_(display, error);
  return 0;
}

}  // namespace tessel
