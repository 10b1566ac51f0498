// pugl's keys for ImGui and for the editor's key rules: ImGui's key indices and key map, the kind
// of a key, and the modifiers.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "editor/window/editor_keys.h"

extern "C" {
#include <pugl/pugl.h>
}

namespace tessel {

// [any-thread] ImGui's key index for a pugl key: characters below 256 as themselves (letters in
// lower case), special keys after them; -1 for keys ImGui is not told of.
int imgui_key_index(std::uint32_t key);

// [main-thread] ImGui's navigation and editing keys on the current context's key map.
void install_key_map(ImGuiIO& io);

// [any-thread] What kind of key a pugl key is, for editor_uses_key.
KeyKind key_kind(std::uint32_t key);

// [main-thread] pugl's modifiers into ImGui's.
void set_mods(ImGuiIO& io, PuglMods mods);

}  // namespace tessel
