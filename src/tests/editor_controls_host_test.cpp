// The editor's controls reach the host through the built plug-in: the binary is loaded through
// clap_entry, its editor opened in a window of the test's own, and pointer input sent to it as
// the window system would. Where each control sits comes from the same layout drawn headless.
#include <clap/events.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "embed_host.h"
#include "gl_driver_pin.h"
#include "ui/tests/panel_fixture.h"

using namespace tessel;
using namespace tessel::testing;

namespace {

struct Event {
  std::string kind;  // "begin", "value", "end"
  std::string param;
  double value = 0.0;
};

#if defined(_WIN32)
constexpr int HOLD_MS = 500;
#else
constexpr int HOLD_MS = 150;
#endif

struct ControlsHost : ::testing::Test {
  HostWindow window{1300, 800};
  GuiHost h;
  PluginPtr p;
  const clap_plugin_params_t* params = nullptr;
  std::map<clap_id, std::string> names;
  std::uintptr_t child = 0;

  void SetUp() override {
    ASSERT_NE(library().entry(), nullptr) << library().error();
    ASSERT_TRUE(window.ok()) << "no display";
    p = make(h);
    params = static_cast<const clap_plugin_params_t*>(p->get_extension(p.get(), CLAP_EXT_PARAMS));
    for (std::uint32_t i = 0; i < params->count(p.get()); ++i) {
      clap_param_info_t info{};
      params->get_info(p.get(), i, &info);
      names[info.id] = info.name;
    }
    const auto* gui = gui_of(p.get());
    const clap_window_t parent = window.clap();
    ASSERT_TRUE(gui->create(p.get(), API, false));
    ASSERT_TRUE(gui->set_parent(p.get(), &parent));
    h.run(200);
    child = window.child();
    ASSERT_NE(child, 0u);
  }
  void TearDown() override {
    if (p) gui_of(p.get())->destroy(p.get());
  }

  // The events the editor queued since the last call, as the host receives them in a flush.
  std::vector<Event> flush() {
    EventList in;
    OutputEvents out;
    params->flush(p.get(), in.get(), out.get());
    std::vector<Event> got;
    for (const auto& bytes : out.events) {
      const auto* hdr = reinterpret_cast<const clap_event_header_t*>(bytes.data());
      if (hdr->type == CLAP_EVENT_PARAM_VALUE) {
        const auto* v = reinterpret_cast<const clap_event_param_value_t*>(bytes.data());
        got.push_back({"value", names[v->param_id], v->value});
      } else if (hdr->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || hdr->type == CLAP_EVENT_PARAM_GESTURE_END) {
        const auto* g = reinterpret_cast<const clap_event_param_gesture_t*>(bytes.data());
        got.push_back({hdr->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin" : "end", names[g->param_id], 0.0});
      }
    }
    return got;
  }
  double value_of(const std::string& name) {
    for (const auto& [id, n] : names)
      if (n == name) {
        double v = 0.0;
        params->get_value(p.get(), id, &v);
        return v;
      }
    return -1.0;
  }
  // Flushes while the editor draws, for up to 3 s or until `done` holds for what arrived. The
  // editor draws when the display server delivers its expose events, which a busy machine delays.
  std::vector<Event> collect(const std::function<bool(const std::vector<Event>&)>& done, int ms = 3000) {
    std::vector<Event> got;
    for (int waited = 0; waited < ms && !done(got); waited += 30) {
      h.run(30);
      for (const Event& e : flush()) got.push_back(e);
    }
    return got;
  }
  // A click, and the events it sent once its gesture has ended (none if nothing changed). The
  // button stays down long enough for a frame to see it even when frames are slow (a software
  // renderer under Wine): ImGui 1.86 reads the button's state once per frame.
  std::vector<Event> click(ImVec2 at) {
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    window.mouse(child, 1, x, y);
    h.run(100);
    window.mouse(child, 0, x, y);
    h.run(HOLD_MS);
    window.mouse(child, 2, x, y);
    h.run(150);
    const std::vector<Event> got =
        collect([](const std::vector<Event>& e) { return !e.empty() && e.back().kind == "end"; }, 1000);
    h.run(400);  // no double-click with the next press
    return got;
  }
};

std::string describe(const std::vector<Event>& events) {
  std::string s;
  for (const Event& e : events) s += e.kind + " " + e.param + " " + std::to_string(e.value) + "; ";
  return s;
}

// A click on a mode, sections, listen or bypass control is one complete change: begin, value
// and end in one go; the plug-in's parameter holds the new value once the host has it.
TEST_F(ControlsHost, DiscreteControlsSendCompleteChanges) {
  PanelFixture layout;  // the editor's own layout at its default size
  struct Case {
    const char* control;
    bool advanced;
    const char* param;
    double value;  // host value: the index, or 1 for on
  };
  const Case cases[] = {
      {"LEARN", false, "Mode", 1.0},    {"LEARN", false, "Mode", 2.0},
      {"FOLLOW", false, "Mode", 0.0},   {"HOLD", false, "Mode", 2.0},
      {"SUM", false, "Listen", 1.0},    {"SUM DRY", false, "Listen", 2.0},
      {"LAYER", false, "Listen", 0.0},  {"BYPASS", false, "Bypass", 1.0},
      {"BYPASS", false, "Bypass", 0.0}, {"\xE2\x88\x92", true, "Sections", 2.0},  // 4 sections to 3: index 2
  };
  flush();
  for (const Case& c : cases) {
    if (c.advanced) {
      click(layout.rect_of("ADVANCED").GetCenter());
      layout.state.view = kit::View::Advanced;
    }
    const std::vector<Event> got = click(layout.rect_of(c.control).GetCenter());
    ASSERT_EQ(got.size(), 3u) << c.control << ": " << describe(got);
    EXPECT_EQ(got[0].kind, "begin");
    EXPECT_EQ(got[1].kind, "value");
    EXPECT_EQ(got[2].kind, "end");
    for (const Event& e : got) EXPECT_EQ(e.param, c.param) << c.control;
    EXPECT_EQ(got[1].value, c.value) << c.control;
    EXPECT_EQ(value_of(c.param), c.value) << c.control;
  }
  // "+" at four sections and a click on the selected LISTEN choice change nothing.
  EXPECT_EQ(click(layout.rect_of("+").GetCenter()).size(), 3u) << "3 to 4";
  EXPECT_TRUE(click(layout.rect_of("+").GetCenter()).empty()) << "nothing above 4";
  EXPECT_TRUE(click(layout.rect_of("LAYER").GetCenter()).empty()) << "LAYER is selected already";
}

// A knob drag keeps its gesture open while the button is held and ends it on release; every knob
// of both views moves its own parameter by a fifth of its range for 36 of the 180 points.
TEST_F(ControlsHost, AKnobDragIsOneGestureOpenWhileTheButtonIsHeld) {
  PanelFixture layout;
  const struct {
    const char* knob;
    bool advanced;
    const char* text;  // how the parameter's own text afterwards begins
  } cases[] = {
      {"Response", false, "2.44 s"},  // 1.5 + 4.7 / 5
      {"Output", false, "4.8 dB"},    // 0 + 24 / 5
      {"Low", true, "134 Hz"},        // 60 + 370 / 5
      {"High", true, "8.20 kHz"},     // 6000 + 11000 / 5
      {"Gate", true, "-42.0"},        // -50 + 40 / 5, give or take the float sums of the drag
  };
  flush();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.knob);
    if (k.advanced && layout.state.view != kit::View::Advanced) {
      click(layout.rect_of("ADVANCED").GetCenter());
      layout.state.view = kit::View::Advanced;
    }
    const ImVec2 c = layout.rect_of("##knob", k.knob).GetCenter();
    const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
    window.mouse(child, 1, x, y);
    h.run(60);
    window.mouse(child, 0, x, y);
    h.run(HOLD_MS);
    // The host flushes whenever the editor asks, as a host answers request_flush.
    std::vector<Event> held;
    for (int dy = 6; dy <= 36; dy += 6) {
      window.mouse(child, 1, x, y - dy);
      for (const Event& e : collect([](const std::vector<Event>& e) { return !e.empty(); }, 1000)) held.push_back(e);
    }
    ASSERT_GE(held.size(), 2u) << describe(held);
    EXPECT_EQ(held.front().kind, "begin");
    for (std::size_t i = 1; i < held.size(); ++i) EXPECT_EQ(held[i].kind, "value") << describe(held);
    for (const Event& e : held) EXPECT_EQ(e.param, k.knob);
    window.mouse(child, 2, x, y - 36);
    const std::vector<Event> released =
        collect([](const std::vector<Event>& e) { return !e.empty() && e.back().kind == "end"; });
    ASSERT_FALSE(released.empty());
    EXPECT_EQ(released.back().kind, "end") << describe(released);
    EXPECT_EQ(released.back().param, k.knob);
    char text[64] = {};
    for (const auto& [id, n] : names)
      if (n == k.knob) {
        double v = 0.0;
        params->get_value(p.get(), id, &v);
        params->value_to_text(p.get(), id, v, text, sizeof text);
      }
    EXPECT_EQ(std::string(text).rfind(k.text, 0), 0u) << text;
    h.run(400);
  }
}

// Click a knob, Tab to its value box, type "2" and Enter: Tab keeps the keyboard in the editor,
// the digit lands in the box and no key reaches the host; Shift+Tab from the Output knob back to the same box.
TEST_F(ControlsHost, TabKeepsTheKeyboardForTheNextValueBox) {
  PanelFixture layout;
  const struct {
    const char* knob;
    bool back;
    char digit;
    const char* param;  // the parameter whose box Tab opens
    const char* text;   // its text afterwards
  } cases[] = {{"Response", false, '2', "Response", "2.00 s"}, {"Output", true, '3', "Response", "3.00 s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.knob) + (c.back ? ", Shift+Tab" : ", Tab"));
    click(layout.rect_of("##knob", c.knob).GetCenter());
    // Frames are slow on a busy machine: the keys start once the click gave the editor the keyboard.
    for (int i = 0; i < 100 && !window.child_has_keyboard(child); ++i) h.run(30);
    ASSERT_TRUE(window.child_has_keyboard(child)) << "the click on the knob did not take the keyboard";
    flush();
    window.keys_received();
    window.press_key(child, '\t', c.back);
    h.run(300);
    window.release_shift();
    window.press_key(child, c.digit);
    h.run(300);
    window.press_key(child, '\r');
    collect([](const std::vector<Event>& e) { return !e.empty() && e.back().kind == "end"; });
    EXPECT_EQ(window.keys_received(), 0) << "keys reached the host";
    char text[64] = {};
    for (const auto& [id, n] : names)
      if (n == c.param) {
        double v = 0.0;
        params->get_value(p.get(), id, &v);
        params->value_to_text(p.get(), id, v, text, sizeof text);
      }
    EXPECT_EQ(std::string(text).rfind(c.text, 0), 0u) << text;
    // One Escape lets go of the box and of the keyboard: the next key is the host's.
    window.press_key(child, '\x1b');
    for (int i = 0; i < 100 && window.child_has_keyboard(child); ++i) h.run(30);
    EXPECT_FALSE(window.child_has_keyboard(child)) << "Escape did not give the keyboard back";
    EXPECT_EQ(window.keys_received(), 0) << "the Escape reached the host";
    window.press_key(child, '\x1b');
    h.run(300);
    EXPECT_EQ(window.keys_received(), 1) << "the key after Escape did not reach the host";
  }
}

// Escape in an open value box cancels the typing and gives the keyboard back at once, for a
// box reached by Tab as for one opened by a click: the next key reaches the host.
TEST_F(ControlsHost, OneEscapeInAnOpenValueBoxGivesTheKeyboardBack) {
  PanelFixture layout;
  for (const bool by_tab : {false, true}) {
    SCOPED_TRACE(by_tab ? "reached by Tab" : "opened by a click");
    const double before = value_of("Response");
    click(layout.rect_of(by_tab ? "##knob" : "##value", "Response").GetCenter());
    for (int i = 0; i < 100 && !window.child_has_keyboard(child); ++i) h.run(30);
    ASSERT_TRUE(window.child_has_keyboard(child)) << "the click did not take the keyboard";
    if (by_tab) {
      window.press_key(child, '\t');
      h.run(300);
    }
    window.keys_received();
    window.press_key(child, '4');
    // The host takes the typed value, as it answers the editor's request for a flush.
    const std::vector<Event> typed = collect([](const std::vector<Event>& e) { return !e.empty(); });
    ASSERT_FALSE(typed.empty()) << "the typed digit changed nothing";
    window.press_key(child, '\x1b');
    for (int i = 0; i < 100 && window.child_has_keyboard(child); ++i) h.run(30);
    EXPECT_FALSE(window.child_has_keyboard(child)) << "one Escape did not give the keyboard back";
    EXPECT_EQ(window.keys_received(), 0) << "keys reached the host";
    collect([](const std::vector<Event>& e) { return !e.empty() && e.back().kind == "end"; }, 1000);
    EXPECT_EQ(value_of("Response"), before) << "the typing was not cancelled";
    window.press_key(child, '\x1b');
    h.run(300);
    EXPECT_EQ(window.keys_received(), 1) << "the key after Escape did not reach the host";
    h.run(400);
  }
}

}  // namespace
