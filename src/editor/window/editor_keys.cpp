#include "editor/window/editor_keys.h"

#include <imgui_internal.h>

namespace tessel {

KeyMode key_mode_after_frame() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return KeyMode::Off;
  if (g->WantTextInputNextFrame == 1 || g->IO.WantTextInput) return KeyMode::Text;
  if (g->WantCaptureKeyboardNextFrame == 1) return KeyMode::Knob;
  // Focus put on a control by the keyboard (not by a click), or a Tab on its way to the next
  // control: between the two, for a frame, no control holds the keyboard, and the keys that
  // follow must not go to the host.
  const bool keyboard_focus = g->NavId != 0 && !g->NavDisableHighlight;
  const bool tabbing = g->NavMoveSubmitted && (g->NavMoveFlags & ImGuiNavMoveFlags_Tabbing);
  if (keyboard_focus || tabbing) return KeyMode::Navigate;
  return KeyMode::Off;
}

bool editor_uses_key(KeyKind kind, char32_t c, KeyMods mods, KeyMode mode) {
  // Alt and Super combinations are the host's and the system's (Alt+F4, menus); function keys
  // and modifiers alone are never the editor's.
  if (mode == KeyMode::Off || mods.alt || mods.super) return false;
  if (kind == KeyKind::Function || kind == KeyKind::Modifier || kind == KeyKind::Other) return false;
  if (mode == KeyMode::Knob)
    return !mods.ctrl && (kind == KeyKind::Tab || kind == KeyKind::Arrow || kind == KeyKind::Escape);
  // On a label or button: Tab and the arrows move on, Space and Enter choose, Escape lets go.
  if (mode == KeyMode::Navigate)
    return !mods.ctrl && (kind == KeyKind::Tab || kind == KeyKind::Arrow || kind == KeyKind::Escape ||
                          kind == KeyKind::Space || kind == KeyKind::Enter);
  // Typing: the text field's own editing keys and the clipboard and undo shortcuts.
  if (mods.ctrl)
    return kind == KeyKind::Character && (c == 'a' || c == 'c' || c == 'v' || c == 'x' || c == 'y' || c == 'z');
  return true;
}

}  // namespace tessel
