// The scale the editor takes when the host sets none: the DPI of the host's window (Windows) or
// of the screen (X11: the Xft.dpi resource, else the screen's size), in steps of a quarter.
#pragma once

#include <cstdint>

namespace tessel {

// [any-thread] dpi / 96 rounded to a quarter, at least 1 and at most 4; 1 for a DPI that is not
// a positive finite number.
float scale_for_dpi(double dpi);

// [main-thread] The scale of the screen the editor will open on (before a parent is known).
float screen_scale();
// [main-thread] The scale of the host's window `parent` (an HWND or an X11 window id).
float window_scale(std::uintptr_t parent);

}  // namespace tessel
