// The header, readouts and controls panels inside the layout, driven through simulated input and
// judged on what they draw and on the values they hand to the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/palette.h"
#include "kit/view_selector.h"
#include "panel_fixture.h"
#include "panels/controls_panel.h"
#include "panels/header.h"
#include "panels/readouts.h"

using namespace tessel;
using tessel::testing::HeadlessGui;
using tessel::testing::PanelFixture;

namespace {

// Feeds hand-built reports, parameter values and simulated mouse and keyboard input to the panels,
// then checks the text, colours, geometry, parameters and help line that come out. The first two
// tests call the text functions directly; those that draw go through a PanelFixture, where state
// and values are set first, a frame is run, and the result is read back. Controls are found by
// label, and sometimes by a scope, so a renamed label breaks the lookup. This helper fills four
// section frequencies whatever count it is given, so a test can tell whether a panel stops at the
// count.
AnalysisReport measuring(std::uint64_t sections, float spread_ms = 0.3f) {
  AnalysisReport r;
  r.status = AnalysisStatus::Measuring;
  r.recovered_db = 3.25f;
  r.cancellation_cost_db = 4.1f;
  r.fit.count = sections;
  r.fit.flip = true;
  const float fcs[4] = {120.0f, 999.6f, 1000.0f, 4321.0f};
  for (std::size_t k = 0; k < 4; ++k) r.fit.sections[k] = {fcs[k], 0.707f};
  r.delay_spread_ms = spread_ms;
  r.other_layer_db = 1.62f;
  r.frames = 42;
  r.offset_ms = 0.42f;
  r.offset_confidence = 0.9f;
  return r;
}

TEST(StatusLine, FirstMatchingRuleWins) {
  struct Case {
    AnalysisStatus status;
    std::int32_t mode;
    bool seen;
    float side_db;
    const char* text;
    ImU32 colour;
  };
  const char* no_side = "No sidechain signal. Route the other layer to Tessel's sidechain input.";
  // Row order mirrors the precedence. An unseen sidechain below -90 dB beats the status, even
  // Measuring; at exactly -90, or at NaN, the status decides, so -90.5 gives the routing advice
  // and -90.0 gives Listening. Once the sidechain has been seen, its level of -120 no longer
  // matters. The mode picks the wording under Measuring alone: 0 follows, 1 learns with the frame
  // count, 2 holds.
  const Case cases[] = {
      {AnalysisStatus::Measuring, 0, false, -120.0f, no_side, kit::TRACK},
      {AnalysisStatus::Unrelated, 1, false, -90.5f, no_side, kit::TRACK},
      {AnalysisStatus::Listening, 0, false, -90.0f, "Listening\xE2\x80\xA6", kit::TEXT_MUTED},
      {AnalysisStatus::Listening, 0, false, NAN, "Listening\xE2\x80\xA6", kit::TEXT_MUTED},
      {AnalysisStatus::SidechainSilent, 0, true, -120.0f, "The sidechain is silent.", kit::TEXT_MUTED},
      {AnalysisStatus::UnderGate, 2, true, -20.0f, "One layer is under the gate.", kit::TEXT_MUTED},
      {AnalysisStatus::Unrelated, 0, true, -20.0f,
       "Layers unrelated: free-running oscillators or different notes. Enable retrigger.", kit::BLUE},
      {AnalysisStatus::Late, 0, true, -20.0f,
       "This layer is 0.42 ms late. Tessel cannot move it earlier: put Tessel on the other layer.", kit::ACCENT},
      {AnalysisStatus::OtherLayer, 2, true, -20.0f,
       "Tessel on the other layer would win back 1.6 dB more: put Tessel on the other layer.", kit::ACCENT},
      {AnalysisStatus::Measuring, 0, true, -20.0f, "Following.", kit::TEXT_SOFT},
      {AnalysisStatus::Measuring, 1, true, -20.0f, "Learning\xE2\x80\xA6 42 frames", kit::ACCENT},
      {AnalysisStatus::Measuring, 2, true, -20.0f, "Holding the alignment.", kit::TEXT_SOFT},
  };
  for (const Case& c : cases) {
    // One report feeds all rows: it already holds the 0.42 ms, 1.62 dB and 42 frames that the
    // messages quote, and just the status is swapped.
    AnalysisReport r = measuring(1);
    r.status = c.status;
    const ColouredText s = status_line(r, c.mode, c.seen, c.side_db);
    EXPECT_EQ(s.text, c.text) << static_cast<int>(c.status) << " mode " << c.mode;
    EXPECT_EQ(s.colour, c.colour) << c.text;
  }
}

TEST(ReadoutTexts, ValuesSubLineSectionsAndTimeOffset) {
  AnalysisReport r = measuring(0);
  for (AnalysisStatus st :
       {AnalysisStatus::Unrelated, AnalysisStatus::Late, AnalysisStatus::OtherLayer, AnalysisStatus::Measuring}) {
    r.status = st;
    // 3.25 is exact in binary, so rounding to one decimal is a tie; ties going to even give 3.2,
    // not 3.3.
    EXPECT_EQ(recovered_text(r).text, "+3.2 dB") << "measured even without sections";
    EXPECT_EQ(recovered_sub_line(r),
              "Cancellation cost 4.1 dB, 60 Hz\xE2\x80\x93"
              "6.0 kHz");
  }
  // The report still holds 3.25 dB and 4.1 dB here, so the dash must come from the status and not
  // from an empty value.
  for (AnalysisStatus st : {AnalysisStatus::Listening, AnalysisStatus::SidechainSilent, AnalysisStatus::UnderGate}) {
    r.status = st;
    EXPECT_EQ(recovered_text(r).text, "\xE2\x80\x94");
    EXPECT_EQ(recovered_text(r).colour, kit::TRACK);
    EXPECT_EQ(recovered_sub_line(r), "Average per band, between Low and High");
  }
  EXPECT_EQ(section_line({120.0f, 0.707f}), "   120 Hz  Q 0.71");
  // The unit is chosen from the unrounded frequency: 999.6 is below 1000, so it stays in Hz
  // although it prints as 1000, while 1000.0 turns into 1.0 kHz. The frequency with its unit fills
  // nine characters in all three rows, which keeps the Q column aligned.
  EXPECT_EQ(section_line({999.6f, 1.0f}), "  1000 Hz  Q 1.00");
  EXPECT_EQ(section_line({1000.0f, 0.5f}), "  1.0 kHz  Q 0.50");
  // The offset is shown for a confidence strictly above 0.3: 0.31 prints the value, 0.3 gives a
  // dash. NaN must land on the dash side too, which a test written as "below 0.3 is hidden" would
  // get wrong.
  const struct {
    float ms, confidence;
    const char* text;
  } offsets[] = {{-0.5f, 0.31f, "-0.50 ms"},
                 {-0.5f, 0.3f, "\xE2\x80\x94"},
                 {0.42f, 1.0f, "+0.42 ms"},
                 {0.42f, NAN, "\xE2\x80\x94"}};
  for (const auto& o : offsets) EXPECT_EQ(time_offset_text(o.ms, o.confidence).text, o.text) << o.confidence;
}

TEST(Readouts, ShowWhatTheReportAndTheMetersHold) {
  struct Case {
    const char* name;
    AnalysisReport report;
    std::uint64_t skipped;
    std::vector<std::string> shown, hidden;
  };
  const AnalysisReport fresh{};
  // Entries may be fragments of a longer line, so a short hidden entry rules out all of its
  // variants. The rows straddle the click warning: a spread of 0.64 ms stays quiet, 0.65 ms warns.
  // In the second row the fourth section, 4321 Hz, is in the report but beyond the count of 3, so
  // 4.3 kHz must not appear.
  const Case cases[] = {
      {"fresh",
       fresh,
       0,
       {"\xE2\x80\x94", "Average per band, between Low and High", "Polarity normal", "No allpass sections",
        "No sidechain signal.", "TIME OFFSET"},
       {"Delay spread", "blocks skipped"}},
      {"three sections, spread 0.65",
       measuring(3, 0.65f),
       1,
       {"+3.2 dB", "Polarity flipped", "   120 Hz  Q 0.71", "  1000 Hz  Q 0.71", "  1.0 kHz  Q 0.71",
        "Delay spread 0.65 ms, 500 Hz\xE2\x80\x93"
        "4.0 kHz",
        "Clicks may soften: compare SUM, SUM DRY", "1 blocks skipped (CPU busy)", "+0.42 ms"},
       {"4.3 kHz", "No allpass sections"}},
      {"spread 0.64 exactly", measuring(1, 0.64f), 0, {"Delay spread 0.64 ms"}, {"Clicks may soften", "skipped"}},
  };
  for (const Case& c : cases) {
    // A new fixture per row keeps the report and interface state of one case out of the next.
    PanelFixture p;
    p.state.last_report = c.report;
    p.state.skipped_blocks = c.skipped;
    p.frame();
    for (const std::string& s : c.shown) EXPECT_TRUE(p.shows(s)) << c.name << ": " << s << "\n" << p.text;
    for (const std::string& s : c.hidden) EXPECT_FALSE(p.shows(s)) << c.name << ": " << s;
  }
}

TEST(ModeRow, LearnClickedWhileLearningHolds) {
  // LEARN is the one label whose result depends on the current mode: from 0 or 2 it starts
  // learning, from 1 it goes on to 2. HOLD pressed in mode 2 changes nothing.
  const struct {
    std::int32_t from;
    const char* label;
    std::int32_t to;
  } cases[] = {{0, "LEARN", 1}, {2, "LEARN", 1}, {1, "LEARN", 2}, {1, "FOLLOW", 0}, {0, "HOLD", 2}, {2, "HOLD", 2}};
  PanelFixture p;
  for (const auto& c : cases) {
    p.values[P_MODE] = static_cast<float>(c.from);
    p.frames(40);
    p.click(PanelFixture::centre(p.rect_of(c.label)));
    EXPECT_EQ(p.values.step(P_MODE), c.to) << c.label << " from " << c.from;
  }
  EXPECT_EQ(mode_after_click(1, 1), 2);
}

TEST(ModeRow, SectionsStepperStaysWithinOneToFour) {
  PanelFixture p;
  // The view must be set before the buttons are looked up, because the Main view does not draw
  // them.
  p.state.view = kit::View::Advanced;
  // The label is the Unicode minus sign U+2212, not the ASCII hyphen, so a search for "-" would
  // not match it. Both positions are taken once, which relies on the buttons staying put while the
  // count changes.
  const ImVec2 minus = PanelFixture::centre(p.rect_of("\xE2\x88\x92"));
  const ImVec2 plus = PanelFixture::centre(p.rect_of("+"));
  const struct {
    std::int32_t from;
    ImVec2 at;
    std::int32_t to;
  } cases[] = {{1, minus, 1}, {2, minus, 1}, {4, plus, 4}, {3, plus, 4}, {4, minus, 3}};
  for (const auto& c : cases) {
    p.values[P_SECTIONS] = static_cast<float>(c.from);
    // Consecutive rows click the same spot. The idle frames keep Dear ImGui from pairing two such
    // clicks into a double click.
    p.frames(40);
    p.click(c.at);
    EXPECT_EQ(p.values.step(P_SECTIONS), c.to) << c.from;
  }
  // The Main view has no stepper.
  p.state.view = kit::View::Main;
  p.frame();
  EXPECT_FALSE(p.shows("SECTIONS"));
}

TEST(Knobs, DoubleClickRestoresEachResetValue) {
  PanelFixture p;
  p.state.view = kit::View::Advanced;
  for (const KnobColumn* k : {&RESPONSE_KNOB, &LOW_KNOB, &HIGH_KNOB, &GATE_KNOB, &OUTPUT_KNOB}) {
    const ParamDef& param = PARAM_DEFS[k->param];
    // Starting from the minimum makes the reset visible, provided the minimum differs from the
    // default.
    p.values[k->param] = static_cast<float>(param.min);
    // The knobs share the label "##knob", so the parameter name is needed to pick out one of them.
    p.double_click(PanelFixture::centre(p.rect_of("##knob", param.name)));
    EXPECT_EQ(p.values[k->param], static_cast<float>(param.def)) << param.name;
  }
  // The loop compares with the parameter table itself; this literal also catches a changed Gate
  // default in that table.
  EXPECT_EQ(p.values[GATE_KNOB.param], -50.0f);
}

// Hovering a control puts its help in the help line in the same frame; BYPASS has a tooltip
// instead and leaves the default hint.
TEST(Help, HoverShowsTheControlsHelpInTheSameFrame) {
  PanelFixture p;
  p.state.view = kit::View::Advanced;
  // The delay spread line is absent with a default report, so the "##delay-spread" row needs this
  // one.
  p.state.last_report = measuring(2);
  struct Case {
    const char* name;
    const char* scope;
    std::string help;
  };
  const Case cases[] = {
      {"FOLLOW", nullptr, MODE_LABELS[0].help},
      {"LEARN", nullptr, MODE_LABELS[1].help},
      {"HOLD", nullptr, MODE_LABELS[2].help},
      {"\xE2\x88\x92", nullptr, SECTIONS_HELP},
      {"+", nullptr, SECTIONS_HELP},
      {"LAYER", nullptr, LISTEN_LABELS[0].help},
      {"SUM", nullptr, LISTEN_LABELS[1].help},
      {"SUM DRY", nullptr, LISTEN_LABELS[2].help},
      {"##knob", "Low", LOW_KNOB.help},
      {"##knob", "Response", RESPONSE_KNOB.help},
      {"##delay-spread", nullptr, DELAY_SPREAD_HELP},
      {"BYPASS", nullptr, DEFAULT_HELP},
      {"##value", "Gate", DEFAULT_HELP},  // the value box is not the knob
  };
  for (const Case& c : cases) {
    const ImRect r = p.rect_of(c.name, c.scope);
    // Without this check, a control with an empty rectangle could still pass in the rows that
    // expect DEFAULT_HELP, since hovering nothing gives the same text.
    ASSERT_GT(r.GetWidth(), 0.0f) << c.name;
    p.hover(r.GetCenter());
    EXPECT_EQ(p.state.help_text, c.help) << c.name;
    // (5, 640) is used as neutral ground throughout these tests. A layout change that puts a
    // control with help there would break them.
    p.hover(ImVec2(5, 640));
    EXPECT_EQ(p.state.help_text, DEFAULT_HELP) << "moving off restores the hint: " << c.name;
  }
  // The SECTIONS count between the buttons has no help.
  const ImRect minus = p.rect_of("\xE2\x88\x92"), plus = p.rect_of("+");
  p.hover(ImVec2((minus.Max.x + plus.Min.x) * 0.5f, minus.GetCenter().y));
  EXPECT_EQ(p.state.help_text, DEFAULT_HELP);

  // BYPASS: a tooltip after the hover delay, the help line untouched.
  p.hover(p.rect_of("BYPASS").GetCenter());
  bool tooltip = false;
  for (int i = 0; i < 60 && !tooltip; ++i) {
    p.frame();
    // Dear ImGui keeps window records after a window stops being drawn, so the Active flag matters
    // as well as the tooltip flag.
    for (ImGuiWindow* w : GImGui->Windows) tooltip |= w->Active && (w->Flags & ImGuiWindowFlags_Tooltip);
  }
  EXPECT_TRUE(tooltip);
  EXPECT_EQ(p.state.help_text, DEFAULT_HELP);
}

TEST(Header, ListenIsARadioAndBypassToggles) {
  PanelFixture p;
  const ImVec2 sum = p.rect_of("SUM").GetCenter(), dry = p.rect_of("SUM DRY").GetCenter(),
               bypass = p.rect_of("BYPASS").GetCenter();
  p.click(sum);
  EXPECT_EQ(p.values.step(P_LISTEN), 1);
  p.frames(40);
  p.click(sum);
  EXPECT_EQ(p.values.step(P_LISTEN), 1) << "the selected one stays";
  p.frames(40);
  p.click(dry);
  EXPECT_EQ(p.values.step(P_LISTEN), 2);
  p.frames(40);
  p.click(bypass);
  EXPECT_TRUE(p.values.on(P_BYPASS));
  p.frames(40);
  p.click(bypass);
  EXPECT_FALSE(p.values.on(P_BYPASS));
  // Only the selected label has the selection fill.
  p.values[P_LISTEN] = 1;
  // The last click left the pointer on BYPASS; moving it away also runs a frame with the new
  // selection.
  p.hover(ImVec2(5, 640));
  int fills = 0;
  for (const char* name : {"LAYER", "SUM", "SUM DRY"}) {
    const ImRect r = p.rect_of(name);
    p.frame();
    bool filled = false;
    // A vertex counts when it and the point one unit right and down both lie in the label. With a
    // right edge at x 100, a vertex at 99.5 is left out, so colour touching that border is not
    // taken for a fill.
    for (const ImDrawVert& v : p.gui.draw_list().VtxBuffer)
      filled |= v.col == kit::ACCENT_DIM && r.Contains(v.pos) && r.Contains(ImVec2(v.pos.x + 1, v.pos.y + 1));
    fills += filled;
    EXPECT_EQ(filled, std::string(name) == "SUM") << name;
  }
  EXPECT_EQ(fills, 1);
}

// BYPASS keeps to the right edge of the central area at every width; the group grows leftwards.
TEST(Header, BypassStaysAtTheRightEdge) {
  for (float w : {960.0f, 1040.0f, 1600.0f}) {
    PanelFixture p(ImVec2(w, 650));
    const ImRect bypass = p.rect_of("BYPASS");
    EXPECT_EQ(bypass.Max.x, w - EDGE_INSET_X) << w;
    // LAYER is the left end of the group that grows leftwards, so 960 is the width where it comes
    // closest to the view selector.
    EXPECT_GT(p.rect_of("LAYER").Min.x, p.rect_of("ADVANCED").Max.x) << w;
  }
}

TEST(Keyboard, TabReachesTheControlsAndFocusShowsTheirHelp) {
  PanelFixture p;
  p.frame();
  // The first Tab of a fresh window lands on its first control, MAIN; the next ones follow.
  ImGuiID main_id = 0, advanced_id = 0;
  // The key is pressed by hand because the ids must be taken while the frame is being built: GetID
  // hashes the label with the current window's id stack.
  p.gui.key(HeadlessGui::KEY_TAB, true);
  p.frame([&] {
    main_id = ImGui::GetID("MAIN");
    advanced_id = ImGui::GetID("ADVANCED");
  });
  p.gui.key(HeadlessGui::KEY_TAB, false);
  p.frame();
  EXPECT_EQ(GImGui->NavId, main_id);
  p.tap(HeadlessGui::KEY_TAB);
  EXPECT_EQ(GImGui->NavId, advanced_id);
  std::vector<std::string> helps;
  for (int i = 0; i < 12; ++i) {
    p.tap(HeadlessGui::KEY_TAB);
    helps.push_back(p.state.help_text);
  }
  // Membership is checked, not order, so controls may be rearranged as long as these stay within
  // twelve stops after ADVANCED.
  auto seen = [&](const std::string& h) { return std::find(helps.begin(), helps.end(), h) != helps.end(); };
  EXPECT_TRUE(seen(LISTEN_LABELS[0].help));
  EXPECT_TRUE(seen(LISTEN_LABELS[2].help));
  EXPECT_TRUE(seen(MODE_LABELS[1].help));
  EXPECT_TRUE(seen(RESPONSE_KNOB.help)) << "Tab reaches the knobs";

  // Space activates the focused label.
  PanelFixture q;
  q.frame();
  // The bound ends the loop if the label is never reached; the assertion after it then reports the
  // failure.
  for (int i = 0; i < 8 && q.state.help_text != LISTEN_LABELS[1].help; ++i) q.tap(HeadlessGui::KEY_TAB);
  ASSERT_EQ(q.state.help_text, LISTEN_LABELS[1].help);
  EXPECT_EQ(q.values.step(P_LISTEN), 0) << "landing on a label does not click it";
  q.tap(HeadlessGui::KEY_SPACE);
  EXPECT_EQ(q.values.step(P_LISTEN), 1);

  // On a knob reached by Tab the arrows step its value and focus stays on it.
  for (int i = 0; i < 12 && q.state.help_text != RESPONSE_KNOB.help; ++i) q.tap(HeadlessGui::KEY_TAB);
  ASSERT_EQ(q.state.help_text, RESPONSE_KNOB.help);
  q.tap(HeadlessGui::KEY_UP);
  // Dear ImGui normally uses arrows to move focus, so the knob has to claim both keys. The 3.5 is
  // the total after the two steps and depends on the default and the step size.
  q.tap(HeadlessGui::KEY_RIGHT);
  EXPECT_FLOAT_EQ(q.values[P_RESPONSE], 3.5f);
  EXPECT_EQ(q.state.help_text, RESPONSE_KNOB.help);

  // A label focused by a mouse click does not keep its help once the pointer leaves.
  PanelFixture m;
  m.click(m.rect_of("SUM DRY").GetCenter());
  m.hover(ImVec2(5, 640));
  EXPECT_EQ(m.state.help_text, DEFAULT_HELP);
}

// Columns of equal width: knob centres one column apart, the first in the middle of its column.
TEST(Controls, EqualColumnsInBothViews) {
  for (kit::View view : {kit::View::Main, kit::View::Advanced}) {
    for (float w : {960.0f, 1300.0f}) {
      PanelFixture p(ImVec2(w, 650));
      p.state.view = view;
      const bool advanced = view == kit::View::Advanced;
      // There is one column more than there are knobs: six for five in Advanced, three for two in
      // Main.
      const int n = advanced ? 6 : 3;
      const float inner = w - 2.0f * EDGE_INSET_X - 30.0f;
      // Columns share what remains after the 10-point gaps. If inner were 920, Main would give
      // (920 - 20) / 3 = 300 and Advanced (920 - 50) / 6 = 145; the Main knobs would then be
      // centred 150 and 460 points into the inner area.
      const float col = (inner - static_cast<float>(n - 1) * 10.0f) / static_cast<float>(n);
      std::vector<const char*> knobs = advanced ? std::vector<const char*>{"Response", "Low", "High", "Gate", "Output"}
                                                : std::vector<const char*>{"Response", "Output"};
      for (std::size_t i = 0; i < knobs.size(); ++i) {
        const ImRect r = p.rect_of("##knob", knobs[i]);
        EXPECT_EQ(r.GetWidth(), KNOB_SIZE);
        const float expected = EDGE_INSET_X + 15.0f + static_cast<float>(i) * (col + 10.0f) + col * 0.5f;
        EXPECT_NEAR(r.GetCenter().x, expected, 1.0f) << knobs[i] << " at " << w;
      }
      p.frame();
      EXPECT_TRUE(p.shows("TIME OFFSET"));
    }
  }
}

}  // namespace
