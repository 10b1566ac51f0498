// Which keys the editor keeps and which go on to the host. The editor takes the keyboard only
// while a control that needs keys has it (a knob stepped by the arrows, a value box being typed
// in); every other key, and every shortcut of the host or the system, is passed on.
#pragma once

#include <cstdint>

namespace tessel {

enum class KeyKind { Character, Space, Tab, Arrow, Escape, Enter, Editing, Function, Modifier, Other };

// What the editor takes keys for at the moment.
enum class KeyMode { Off, Knob, Text };

struct KeyMods {
  bool ctrl = false;
  bool alt = false;
  bool super = false;
};

// [any-thread] True when the editor keeps the key in `mode`; `character` is the unshifted
// character of a Character key (lower case), else 0.
bool editor_uses_key(KeyKind kind, char32_t character, KeyMods mods, KeyMode mode);

}  // namespace tessel
