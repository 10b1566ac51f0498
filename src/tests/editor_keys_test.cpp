// Which keys the editor keeps, and when it wants the keyboard at all: on a headless ImGui context
// with the kit's own controls.
#include "editor/window/editor_keys.h"

#include <gtest/gtest.h>

#include "common/ui/tests/support/headless_gui.h"
#include "kit/knob.h"

using namespace tessel;

namespace {

TEST(EditorKeys, TheEditorKeepsOnlyWhatItsFocusedControlUses) {
  const KeyMods none{}, ctrl{true, false, false}, alt{false, true, false}, super{false, false, true};
  struct Case {
    KeyKind kind;
    char32_t c;
    KeyMods mods;
    KeyMode mode;
    bool kept;
  };
  const Case cases[] = {
      // Nothing holds the keyboard: every key is the host's.
      {KeyKind::Space, 0, none, KeyMode::Off, false},
      {KeyKind::Arrow, 0, none, KeyMode::Off, false},
      {KeyKind::Character, 's', ctrl, KeyMode::Off, false},
      // A knob steps on the arrows and lets go on Tab and Escape; space still plays.
      {KeyKind::Arrow, 0, none, KeyMode::Knob, true},
      {KeyKind::Tab, 0, none, KeyMode::Knob, true},
      {KeyKind::Escape, 0, none, KeyMode::Knob, true},
      {KeyKind::Space, 0, none, KeyMode::Knob, false},
      {KeyKind::Character, 'a', none, KeyMode::Knob, false},
      {KeyKind::Enter, 0, none, KeyMode::Knob, false},
      {KeyKind::Arrow, 0, ctrl, KeyMode::Knob, false},
      // Typing keeps the text and editing keys and the clipboard shortcuts, nothing else.
      {KeyKind::Character, 'a', none, KeyMode::Text, true},
      {KeyKind::Space, 0, none, KeyMode::Text, true},
      {KeyKind::Editing, 0, none, KeyMode::Text, true},
      {KeyKind::Enter, 0, none, KeyMode::Text, true},
      {KeyKind::Character, 'v', ctrl, KeyMode::Text, true},
      {KeyKind::Character, 's', ctrl, KeyMode::Text, false},
      {KeyKind::Function, 0, none, KeyMode::Text, false},
      {KeyKind::Modifier, 0, none, KeyMode::Text, false},
      // Alt and Super combinations (Alt+F4, menus) are never the editor's.
      {KeyKind::Function, 0, alt, KeyMode::Text, false},
      {KeyKind::Character, 'f', alt, KeyMode::Text, false},
      {KeyKind::Arrow, 0, super, KeyMode::Knob, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(editor_uses_key(k.kind, k.c, k.mods, k.mode), k.kept)
        << static_cast<int>(k.kind) << " mode " << static_cast<int>(k.mode) << " ctrl " << k.mods.ctrl << " alt "
        << k.mods.alt;
}

// Clicking a knob gives it the keyboard; a click on the value box starts typing; a click on
// empty space or Escape leaves the keyboard to the host.
TEST(EditorKeys, OnlyAControlThatNeedsKeysAsksForTheKeyboard) {
  tessel::testing::HeadlessGui gui;
  float a = 0.5f, b = 3.0f;
  ImVec2 knob_centre, box_centre;
  auto body = [&] {
    ImGui::SetCursorPos(ImVec2(40, 40));
    const kit::Interaction r = kit::knob(a, {0.0f, 1.0f}, 0.5f, 48.0f, 0);
    knob_centre = ImVec2((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
    ImGui::SetCursorPos(ImVec2(40, 200));
    kit::value_box("##box", b, {0.0f, 10.0f}, " dB");
    box_centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
  };
  auto click = [&](ImVec2 at) {
    gui.move(at);
    gui.frame(body);
    gui.press();
    gui.frame(body);
    gui.release();
    gui.frame(body);
  };
  gui.wait(body, 2);
  EXPECT_EQ(key_mode_after_frame(), KeyMode::Off) << "nothing clicked yet";
  click(knob_centre);
  EXPECT_EQ(key_mode_after_frame(), KeyMode::Knob);
  gui.key(tessel::testing::HeadlessGui::KEY_ESCAPE, true);
  gui.frame(body);
  gui.key(tessel::testing::HeadlessGui::KEY_ESCAPE, false);
  gui.frame(body);
  EXPECT_EQ(key_mode_after_frame(), KeyMode::Off) << "Escape lets go";
  gui.wait(body);
  click(box_centre);
  gui.frame(body);
  EXPECT_EQ(key_mode_after_frame(), KeyMode::Text);
  gui.wait(body);
  click(ImVec2(600, 400));
  gui.frame(body);
  EXPECT_EQ(key_mode_after_frame(), KeyMode::Off) << "a click on empty space ends typing";
}

}  // namespace
