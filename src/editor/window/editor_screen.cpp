/*
 * Asks the system afresh on each call and returns a size without a position. Failed queries and
 * empty areas give nullopt, so the unsigned casts never see a negative number.
 */
#include "editor/window/editor_screen.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>

#include "editor/window/x_error_trap.h"
#endif

namespace tessel {

#if defined(_WIN32)

std::optional<EditorSize> screen_work_area(std::uintptr_t parent) {
  const HWND hwnd = reinterpret_cast<HWND>(parent);
  // A null or dead handle falls back to the primary monitor, which holds the point (0, 0).
  const HMONITOR monitor = hwnd && IsWindow(hwnd) ? MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)
                                                  : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoA(monitor, &info)) return std::nullopt;
  // A work area from x = 1920 to 3840 and y = 0 to 1040 gives 1920 × 1040.
  const LONG w = info.rcWork.right - info.rcWork.left, h = info.rcWork.bottom - info.rcWork.top;
  if (w <= 0 || h <= 0) return std::nullopt;
  return EditorSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

#else

std::optional<EditorSize> screen_work_area(std::uintptr_t parent) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  int screen = DefaultScreen(d);
  if (parent) {
    // The screen of the host's window; a window id this display does not know leaves the default.
    XErrorTrap trap(d);
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, static_cast<Window>(parent), &a) && !trap.failed() && a.screen)
      screen = XScreenNumberOfScreen(a.screen);
  }
  // Read before the display closes. This is the whole X screen: two 1920-wide monitors joined in
  // one screen give 3840.
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  XCloseDisplay(d);
  if (w <= 0 || h <= 0) return std::nullopt;
  return EditorSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

#endif

}  // namespace tessel
