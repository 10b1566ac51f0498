#include "editor/window/editor_dpi.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif

namespace tessel {

float scale_for_dpi(double dpi) {
  if (!(dpi > 0.0) || !std::isfinite(dpi)) return 1.0f;
  const double quarters = std::round(dpi / 96.0 * 4.0) / 4.0;
  return static_cast<float>(quarters < 1.0 ? 1.0 : quarters > 4.0 ? 4.0 : quarters);
}

#if defined(_WIN32)

namespace {

// Windows 10 1607 and later; looked up at run time so the library loads on older systems.
template <class F>
F user32(const char* name) {
  HMODULE m = GetModuleHandleA("user32.dll");
  return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

}  // namespace

float screen_scale() {
  if (auto for_system = user32<UINT(WINAPI*)()>("GetDpiForSystem")) return scale_for_dpi(for_system());
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return scale_for_dpi(dpi);
}

float window_scale(std::uintptr_t parent) {
  const HWND hwnd = reinterpret_cast<HWND>(parent);
  // A host that is not DPI-aware gets 96 here and lets the system scale its windows.
  if (auto for_window = user32<UINT(WINAPI*)(HWND)>("GetDpiForWindow"); for_window && IsWindow(hwnd)) {
    const UINT dpi = for_window(hwnd);
    if (dpi > 0) return scale_for_dpi(dpi);
  }
  return screen_scale();
}

#else

float screen_scale() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1.0f;
  double dpi = 0.0;
  if (const char* resources = XResourceManagerString(d)) {
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) dpi = std::strtod(value.addr, nullptr);
      XrmDestroyDatabase(db);
    }
  }
  if (!(dpi > 0.0)) {
    // The screen's own size, where the server knows it.
    const int screen = DefaultScreen(d);
    const int mm = DisplayWidthMM(d, screen);
    if (mm > 0) dpi = DisplayWidth(d, screen) * 25.4 / mm;
  }
  XCloseDisplay(d);
  return scale_for_dpi(dpi);
}

float window_scale(std::uintptr_t) { return screen_scale(); }

#endif

}  // namespace tessel
