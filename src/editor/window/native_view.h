// What the editor's window asks of the system beyond pugl: whether it shows, whether it is gone,
// showing and hiding it, swapping its buffers, its window class, and a key as the host gets it.
#pragma once

#include "editor/window/keyboard_handover.h"

extern "C" {
#include <pugl/pugl.h>
}

namespace tessel {

// [main-thread] The window class name for this load of the library.
const char* editor_class_name();

// [main-thread] The window is on screen: shown, its ancestors shown, and the host's top-level
// window neither minimised (Windows) nor unmapped or iconified (X11).
bool view_visible(PuglView* view);
// [main-thread] The window was destroyed with the host's (inside an XErrorTrap on X11).
bool view_gone(PuglView* view);
// [main-thread] Shows or hides the window without taking the keyboard.
void view_show(PuglView* view, bool shown);
// [main-thread] The back buffer goes on screen; our context is current.
void view_swap(PuglView* view);
#if defined(_WIN32)
// [main-thread] The host's top-level window is minimised.
bool view_minimised(PuglView* view);
#else
// [main-thread] A pugl key event as the X server sent it, for passing on to the host's window.
Keystroke keystroke_of(const PuglKeyEvent& k);
#endif

}  // namespace tessel
