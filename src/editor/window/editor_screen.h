// The part of the screen a window may take: on Windows the work area of the monitor that holds
// the host's window (the taskbar left out); on X11 the screen that holds it.
#pragma once

#include <cstdint>
#include <optional>

#include "shared/editor_size.h"

namespace tessel {

// [main-thread] The work area around `parent` (an HWND or an X11 window id), or around the
// primary monitor or default screen for 0; nothing when no display answers.
std::optional<EditorSize> screen_work_area(std::uintptr_t parent);

}  // namespace tessel
