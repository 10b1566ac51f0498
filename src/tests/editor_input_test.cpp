// The window's input without a window: pugl events through EditorInput into the editor's real
// frame on a headless ImGui context, with the keyboard's owner followed as the window follows it.
#include "editor/window/editor_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ui/tests/support/headless_gui.h"
#include "core/param_table.h"
#include "editor/editor_frame.h"
#include "editor/window/pugl_keys.h"

using namespace tessel;
using tessel::testing::HeadlessGui;

namespace {

struct Log final : EditorHost {
  std::vector<std::string> sets;
  PluginParams* applies_to = nullptr;  // the parameters every set reaches, as a host's would
  void begin(std::size_t) override {}
  void set(std::size_t p, double v) override {
    sets.push_back(std::string(PARAM_DEFS[p].id) + " " + std::to_string(v));
    if (applies_to) (*applies_to)[p].set_plain(v);
  }
  void end(std::size_t) override {}
  bool request_resize(std::uint32_t, std::uint32_t) override { return false; }
};

// The editor's window as far as keys go: X11 sends keys to the editor only while it holds the
// keyboard (it asks for them then), and to the host's window otherwise.
struct Window {
  HeadlessGui gui;
  PluginParams params;
  EmptyFeed feed;
  EditorUiState state;
  Log host;
  EditorInput input{1.0f};
  bool holds_keyboard = false;
  int frames_without_keyboard = 0;  // frames after which the keyboard went back to the host
  int host_keys = 0;                // key presses the host got
  ImGuiID last_id = 0;              // the control rect_of found last

  Window() { install_key_map(gui.io()); }

  void frame() {
    gui.raw_frame([&] {
      run_frame(params, feed, state, host, input.pointer());
      input.after_content();
    });
    const EditorInput::KeyboardStep step = input.after_frame(gui.io());
    if (step.take) holds_keyboard = true;
    if (step.give_back && holds_keyboard) {
      holds_keyboard = false;
      ++frames_without_keyboard;
    }
  }
  void send(const PuglEvent& e) {
    const bool key = e.type == PUGL_KEY_PRESS || e.type == PUGL_KEY_RELEASE || e.type == PUGL_TEXT;
    if (key && !holds_keyboard) {
      host_keys += e.type == PUGL_KEY_PRESS;
      return;
    }
    const EditorInput::Outcome out = input.handle(e, gui.io());
    host_keys += out.forward && e.type == PUGL_KEY_PRESS;
  }
  void pointer(PuglEventType type, ImVec2 p) {
    PuglEvent e{};
    e.type = type;
    if (type == PUGL_MOTION) {
      e.motion.x = p.x;
      e.motion.y = p.y;
    } else {
      e.button.x = p.x;
      e.button.y = p.y;
      e.button.button = 0;
    }
    send(e);
  }
  void click(ImVec2 p) {
    pointer(PUGL_MOTION, p);
    frame();
    pointer(PUGL_BUTTON_PRESS, p);
    frame();
    pointer(PUGL_BUTTON_RELEASE, p);
    frame();
    frame();
  }
  void key(std::uint32_t k, bool press, PuglMods mods = 0) {
    PuglEvent e{};
    e.type = press ? PUGL_KEY_PRESS : PUGL_KEY_RELEASE;
    e.key.key = k;
    e.key.keycode = k & 0xFF;
    e.key.state = mods;
    send(e);
  }
  void tap(std::uint32_t k, PuglMods mods = 0) {
    key(k, true, mods);
    frame();
    key(k, false, mods);
    frame();
  }
  void type(char c) {
    key(static_cast<std::uint32_t>(c), true);
    PuglEvent t{};
    t.type = PUGL_TEXT;
    t.text.character = static_cast<std::uint32_t>(c);
    send(t);
    frame();
    key(static_cast<std::uint32_t>(c), false);
    frame();
  }
  // Where the control `name` (inside `scope`, e.g. a knob's label) is: the navigation cursor
  // is put on it for one frame and ImGui records its rectangle.
  ImRect rect_of(const char* name, const char* scope = nullptr) {
    ImGuiID id = 0;
    gui.raw_frame([&] {
      run_frame(params, feed, state, host, input.pointer());
      ImGui::Begin("##tessel-editor");
      if (scope) ImGui::PushID(scope);
      id = ImGui::GetID(name);
      if (scope) ImGui::PopID();
      ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
      ImGui::End();
    });
    frame();
    const ImRect r =
        GImGui->NavId == id ? ImGui::WindowRectRelToAbs(GImGui->NavWindow, GImGui->NavWindow->NavRectRel[0]) : ImRect();
    last_id = id;
    GImGui->NavId = 0;
    frame();
    return r;
  }
};

// Tab and Shift+Tab from every kind of control keep the keyboard in the editor: no frame hands
// it back to the host, the host gets no key, and the value box the keys reach takes a typed
// digit.
TEST(EditorInput, TabKeepsTheKeyboardFromEveryKindOfControl) {
  enum class Start { Knob, ValueBox, ModeLabel, SectionsStepper, ListenLabel };
  struct Case {
    const char* name;
    Start start;
  };
  const Case starts[] = {{"knob", Start::Knob},
                         {"value box", Start::ValueBox},
                         {"MODE label", Start::ModeLabel},
                         {"SECTIONS stepper", Start::SectionsStepper},
                         {"LISTEN label", Start::ListenLabel}};
  for (const Case& c : starts) {
    for (const bool back : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (back ? ", Shift+Tab" : ", Tab"));
      Window w;
      w.state.view = kit::View::Advanced;  // the SECTIONS stepper shows
      w.frame();
      w.frame();
      const char* label = nullptr;
      switch (c.start) {
        case Start::Knob: w.click(w.rect_of("##knob", "Response").GetCenter()); break;
        case Start::ValueBox: w.click(w.rect_of("##value", "Response").GetCenter()); break;
        case Start::ModeLabel: label = "LEARN"; break;
        case Start::SectionsStepper: label = "+"; break;
        case Start::ListenLabel: label = "SUM"; break;
      }
      if (label) {
        // Keyboard focus reaches a label by Tab from a knob the producer clicked.
        w.rect_of(label);
        const ImGuiID target = w.last_id;
        w.click(w.rect_of("##knob", "Response").GetCenter());
        for (int i = 0; i < 30 && (GImGui->NavId != target || GImGui->NavDisableHighlight); ++i) w.tap('\t');
        ASSERT_EQ(GImGui->NavId, target) << "Tab never reached " << label;
      }
      ASSERT_TRUE(w.holds_keyboard) << "the start control has the keyboard";
      w.frames_without_keyboard = 0;
      w.host_keys = 0;
      // Tab on until a value box is open for typing.
      const PuglMods shift = back ? PUGL_MOD_SHIFT : 0;
      // Two frames more: leaving a box that was typed in ends its typing a frame later.
      const auto tab = [&] {
        w.tap('\t', shift);
        w.frame();
        w.frame();
      };
      tab();
      for (int i = 0; i < 20 && w.input.key_mode() != KeyMode::Text; ++i) tab();
      EXPECT_EQ(w.input.key_mode(), KeyMode::Text) << "Tab reached no value box";
      w.host.sets.clear();
      w.type('2');
      w.tap('\r');
      EXPECT_EQ(w.frames_without_keyboard, 0) << "the keyboard went back to the host";
      EXPECT_EQ(w.host_keys, 0) << "keys reached the host";
      EXPECT_FALSE(w.host.sets.empty()) << "the typed digit changed nothing";
    }
  }
}

// Escape in an open value box cancels the typing, closes the box and gives the keyboard back,
// whether the box was opened by a click or reached by Tab: the next key is the host's.
TEST(EditorInput, OneEscapeClosesAValueBoxAndGivesTheKeyboardBack) {
  for (const bool by_tab : {false, true}) {
    SCOPED_TRACE(by_tab ? "reached by Tab" : "opened by a click");
    Window w;
    w.frame();
    w.frame();
    if (by_tab) {
      w.click(w.rect_of("##knob", "Response").GetCenter());
      w.tap('\t');
      w.frame();
    } else {
      w.click(w.rect_of("##value", "Response").GetCenter());
    }
    ASSERT_EQ(w.input.key_mode(), KeyMode::Text) << "the box is not open for typing";
    ASSERT_TRUE(w.holds_keyboard);
    w.host.applies_to = &w.params;
    const double before = w.params[P_RESPONSE].plain();
    w.host_keys = 0;
    w.type('2');
    ASSERT_NE(w.params[P_RESPONSE].plain(), before) << "the typed digit changed nothing";
    w.tap(PUGL_KEY_ESCAPE);
    w.frame();
    EXPECT_EQ(w.host_keys, 0) << "the Escape reached the host";
    EXPECT_EQ(GImGui->ActiveId, 0u) << "the box is still open";
    EXPECT_EQ(w.params[P_RESPONSE].plain(), before) << "the typing was not cancelled";
    EXPECT_EQ(w.input.key_mode(), KeyMode::Off);
    EXPECT_FALSE(w.holds_keyboard) << "the editor kept the keyboard";
    w.tap(PUGL_KEY_ESCAPE);
    EXPECT_EQ(w.host_keys, 1) << "the next key did not reach the host";
  }
}

}  // namespace
