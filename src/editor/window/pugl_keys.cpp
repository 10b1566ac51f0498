/*
 * Turns pugl key codes into the two forms the editor works with: slots in ImGui's key array, and
 * the kinds its key rules sort by. The key map and imgui_key_index() must agree, since ImGui finds
 * a named key by looking at the slot the map gives it; both therefore put special keys at 256 plus
 * their distance from F1. Nothing here keeps state of its own.
 */
#include "editor/window/pugl_keys.h"

namespace tessel {

namespace {

constexpr int SPECIAL_BASE = 256;

int special(PuglKey k) { return SPECIAL_BASE + static_cast<int>(k - PUGL_KEY_F1); }

}  // namespace

int imgui_key_index(std::uint32_t key) {
  // Both cases share one slot, the one the key map names: 'C' (67) and 'c' give 99. A key pressed
  // with Shift and released without it thus clears the slot it set.
  if (key < 256) return (key >= 'A' && key <= 'Z') ? static_cast<int>(key - 'A' + 'a') : static_cast<int>(key);
  if (key >= PUGL_KEY_F1 && key <= PUGL_KEY_PAUSE) return SPECIAL_BASE + static_cast<int>(key - PUGL_KEY_F1);
  return -1;
}

void install_key_map(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = '\t';
  io.KeyMap[ImGuiKey_LeftArrow] = special(PUGL_KEY_LEFT);
  io.KeyMap[ImGuiKey_RightArrow] = special(PUGL_KEY_RIGHT);
  io.KeyMap[ImGuiKey_UpArrow] = special(PUGL_KEY_UP);
  io.KeyMap[ImGuiKey_DownArrow] = special(PUGL_KEY_DOWN);
  io.KeyMap[ImGuiKey_PageUp] = special(PUGL_KEY_PAGE_UP);
  io.KeyMap[ImGuiKey_PageDown] = special(PUGL_KEY_PAGE_DOWN);
  io.KeyMap[ImGuiKey_Home] = special(PUGL_KEY_HOME);
  io.KeyMap[ImGuiKey_End] = special(PUGL_KEY_END);
  io.KeyMap[ImGuiKey_Insert] = special(PUGL_KEY_INSERT);
  io.KeyMap[ImGuiKey_Delete] = PUGL_KEY_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = PUGL_KEY_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = ' ';
  io.KeyMap[ImGuiKey_Enter] = '\r';
  io.KeyMap[ImGuiKey_Escape] = PUGL_KEY_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = '\n';
  io.KeyMap[ImGuiKey_A] = 'a';
  io.KeyMap[ImGuiKey_C] = 'c';
  io.KeyMap[ImGuiKey_V] = 'v';
  io.KeyMap[ImGuiKey_X] = 'x';
  io.KeyMap[ImGuiKey_Y] = 'y';
  io.KeyMap[ImGuiKey_Z] = 'z';
}

KeyKind key_kind(std::uint32_t key) {
  switch (key) {
    case ' ': return KeyKind::Space;
    case '\t': return KeyKind::Tab;
    case '\r':
    case '\n': return KeyKind::Enter;
    case PUGL_KEY_ESCAPE: return KeyKind::Escape;
    case PUGL_KEY_BACKSPACE:
    case PUGL_KEY_DELETE:
    case PUGL_KEY_HOME:
    case PUGL_KEY_END:
    case PUGL_KEY_PAGE_UP:
    case PUGL_KEY_PAGE_DOWN:
    case PUGL_KEY_INSERT: return KeyKind::Editing;
    case PUGL_KEY_LEFT:
    case PUGL_KEY_RIGHT:
    case PUGL_KEY_UP:
    case PUGL_KEY_DOWN: return KeyKind::Arrow;
    default: break;
  }
  if (key >= PUGL_KEY_F1 && key <= PUGL_KEY_F12) return KeyKind::Function;
  if (key >= PUGL_KEY_SHIFT && key <= PUGL_KEY_SUPER_R) return KeyKind::Modifier;
  // The switch has already taken Space, Escape, Backspace and Delete, so what is left below the
  // special keys counts as a character.
  if (key > 0x20 && key < PUGL_KEY_F1) return KeyKind::Character;
  return KeyKind::Other;
}

void set_mods(ImGuiIO& io, PuglMods m) {
  io.KeyShift = (m & PUGL_MOD_SHIFT) != 0;
  io.KeyCtrl = (m & PUGL_MOD_CTRL) != 0;
  io.KeyAlt = (m & PUGL_MOD_ALT) != 0;
  io.KeySuper = (m & PUGL_MOD_SUPER) != 0;
}

}  // namespace tessel
