#include "editor/window/native_view.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace tessel {

#if defined(_WIN32)

namespace {

HWND hwnd(PuglView* view) { return reinterpret_cast<HWND>(puglGetNativeView(view)); }

// A window class registered from a DLL outlives the DLL, so each load of the library uses a name
// of its own; a later load never finds a class whose procedure points into an unloaded copy.
// Plain zero-initialised data filled on first use, not a guarded local static: a guard reached on
// the host's thread would leave a thread record of the runtime's behind at every unload.
char g_class_name[96] = {};

}  // namespace

const char* editor_class_name() {
  if (!g_class_name[0]) {
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    std::snprintf(g_class_name, sizeof g_class_name, "TesselEditor-%p-%llx", static_cast<void*>(&g_class_name),
                  static_cast<unsigned long long>(t.QuadPart));
  }
  return g_class_name;
}

bool view_minimised(PuglView* view) { return IsIconic(GetAncestor(hwnd(view), GA_ROOT)) != FALSE; }
bool view_visible(PuglView* view) { return IsWindowVisible(hwnd(view)) != FALSE && !view_minimised(view); }
bool view_gone(PuglView* view) { return !IsWindow(hwnd(view)); }
void view_show(PuglView* view, bool shown) { ShowWindow(hwnd(view), shown ? SW_SHOWNA : SW_HIDE); }
void view_swap(PuglView* view) {
  HDC dc = GetDC(hwnd(view));
  SwapBuffers(dc);
  ReleaseDC(hwnd(view), dc);
}

#else

namespace {

Display* display(PuglView* view) { return static_cast<Display*>(puglGetNativeWorld(puglGetWorld(view))); }
Window xwindow(PuglView* view) { return static_cast<Window>(puglGetNativeView(view)); }

}  // namespace

const char* editor_class_name() { return "TesselEditor"; }

bool view_visible(PuglView* view) {
  // A host that hides or iconifies its own window leaves ours mapped but not viewable, with no
  // event to us.
  XWindowAttributes a{};
  return XGetWindowAttributes(display(view), xwindow(view), &a) && a.map_state == IsViewable;
}

bool view_gone(PuglView* view) {
  XWindowAttributes a{};
  return !XGetWindowAttributes(display(view), xwindow(view), &a);
}

void view_show(PuglView* view, bool shown) {
  if (shown)
    XMapWindow(display(view), xwindow(view));
  else
    XUnmapWindow(display(view), xwindow(view));
  XFlush(display(view));
}

void view_swap(PuglView* view) { glXSwapBuffers(display(view), xwindow(view)); }

Keystroke keystroke_of(const PuglKeyEvent& k) {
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
  return x;
}

#endif

}  // namespace tessel
