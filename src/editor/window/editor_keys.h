// Which keys the editor keeps and which go on to the host. The editor takes the keyboard only
// while a control that needs keys has it (a knob stepped by the arrows, a value box being typed
// in); every other key, and every shortcut of the host or the system, is passed on.
#pragma once

#include <cstdint>

namespace tessel {

enum class KeyKind { Character, Space, Tab, Arrow, Escape, Enter, Editing, Function, Modifier, Other };

// What the editor takes keys for at the moment: nothing, moving focus between controls (Tab
// landed on a label or button), stepping a knob, typing in a value box.
enum class KeyMode { Off, Navigate, Knob, Text };

struct KeyMods {
  bool ctrl = false;
  bool alt = false;
  bool super = false;
};

// [main-thread] What the frame just drawn on the current ImGui context leaves the editor taking
// keys for: a text field being typed in, a control that asked ImGui for the keyboard (the kit's
// knobs do while they hold the keyboard focus), or keyboard focus on any control, also while Tab
// moves it from one control to the next. Read after the frame's content.
KeyMode key_mode_after_frame();

// [any-thread] True when the editor keeps the key in `mode`; `character` is the unshifted
// character of a Character key (lower case), else 0.
bool editor_uses_key(KeyKind kind, char32_t character, KeyMods mods, KeyMode mode);

}  // namespace tessel
