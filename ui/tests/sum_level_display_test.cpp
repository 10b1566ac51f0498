// The sum level display read back from a headless frame's draw list.
#include "panels/sum_level_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/ui/tests/support/headless_gui.h"
#include "draw_probe.h"
#include "kit/keyboard_focus.h"
#include "kit/palette.h"
#include "panels/phase_display.h"
#include "panels/plot_frame.h"

using namespace tessel;
using tessel::testing::all_inside;
using tessel::testing::Box;
using tessel::testing::box_of;
using tessel::testing::HeadlessGui;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float NONE = NaN;  // the shape is not drawn

// At 1040 × 318 the plot area runs from (34, 22) to (1030, 302): 996 wide, 280 tall, so a dB is
// 280 / 24 points and the level lines sit at 0 dB 22, -3 dB 57, -6 dB 92, -12 dB 162, -24 dB 302.
constexpr float TOP = 22.0f, BOTTOM = 302.0f;
// Band 3 covers 3/10 to 4/10 of the width, 2 points in from each edge.
constexpr std::size_t K = 3;
constexpr float X0 = 34.0f + 298.8f + 2.0f, X1 = 34.0f + 398.4f - 2.0f;

constexpr ImU32 DIM_LOSS = from_premultiplied(60, 14, 18, 89);
constexpr ImU32 DIM_WON_BACK = from_premultiplied(89, 0, 34, 89);

// The vertices band K adds to a frame: what the display draws with the band valid, past what it
// draws with the band invalid (the bars come last).
std::vector<ImDrawVert> band_vertices(HeadlessGui& gui, const BandLevel& band) {
  std::string help;
  AnalysisReport report;
  report.bands[K] = band;
  report.bands[K].valid = false;
  gui.frame([&] { sum_level_display(report, 318.0f, help); });
  const int base = gui.draw_list().VtxBuffer.Size;
  report.bands[K].valid = band.valid;
  gui.frame([&] { sum_level_display(report, 318.0f, help); });
  return tessel::testing::vertices_from(gui.draw_list(), base);
}

::testing::AssertionResult spans(const Box& b, float y0, float y1, float tolerance) {
  if (std::isnan(y0)) {
    if (b.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn from y " << b.y0 << " to " << b.y1 << ", expected nothing";
  }
  if (b.empty()) return ::testing::AssertionFailure() << "not drawn, expected y " << y0 << " to " << y1;
  if (std::fabs(b.y0 - y0) > tolerance || std::fabs(b.y1 - y1) > tolerance || std::fabs(b.x0 - X0) > tolerance ||
      std::fabs(b.x1 - X1) > tolerance)
    return ::testing::AssertionFailure() << "(" << b.x0 << ", " << b.y0 << ") to (" << b.x1 << ", " << b.y1
                                         << "), expected (" << X0 << ", " << y0 << ") to (" << X1 << ", " << y1 << ")";
  return ::testing::AssertionSuccess();
}

struct BandCase {
  const char* name;
  BandLevel band;
  float loss_bottom;          // the loss bar runs from the top of the area to here
  float won_top, won_bottom;  // the won-back bar
  float line_y;               // the level line
  bool loose;                 // dimmed colours, hatching and "loose"
};

TEST(SumLevelDisplay, BandCases) {
  const BandCase cases[] = {
      {"part won back", {-12, -3, 0.8f, true}, 162, 57, 162, 57, false},
      {"all won back", {-12, 0, 0.8f, true}, 162, TOP, 162, TOP, false},
      {"within half a point of perfect", {-12, -0.02f, 0.8f, true}, 162, TOP, 162, 22.23f, false},
      {"deeper than the grid", {-30, -30, 0.8f, true}, BOTTOM, NONE, NONE, BOTTOM, false},
      {"no loss: a 1-point bar", {0, 0, 0.8f, true}, 23, NONE, NONE, TOP, false},
      {"louder than perfect", {3, 3, 0.8f, true}, 23, NONE, NONE, TOP, false},
      {"alignment makes it worse", {-6, -12, 0.8f, true}, 92, NONE, NONE, 92, false},
      {"loose", {-12, -3, 0.29f, true}, 162, 57, 162, 57, true},
      {"coherence 0.3 is not loose", {-12, -3, 0.3f, true}, 162, 57, 162, 57, false},
      {"coherence NaN is not loose", {-12, -3, NaN, true}, 162, 57, 162, 57, false},
      {"dry level NaN", {NaN, -3, 0.8f, true}, 23, NONE, NONE, 57, false},
      {"aligned level NaN", {-12, NaN, 0.8f, true}, 162, NONE, NONE, 162, false},
      {"both levels NaN", {NaN, NaN, 0.8f, true}, 23, NONE, NONE, NONE, false},
      {"infinite levels", {-INFINITY, INFINITY, 0.8f, true}, BOTTOM, TOP, BOTTOM, TOP, false},
      {"invalid draws nothing", {-12, -3, 0.1f, false}, NONE, NONE, NONE, NONE, false},
  };
  HeadlessGui gui;
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ImDrawVert> v = band_vertices(gui, c.band);
    if (!c.band.valid) {
      EXPECT_TRUE(v.empty()) << v.size() << " vertices";
      continue;
    }
    // Nothing strays out of the band's column (a NaN position fails this too).
    EXPECT_TRUE(all_inside(v, ImVec2(X0, TOP), ImVec2(X1, BOTTOM), 2.5f));
    const ImU32 loss = c.loose ? DIM_LOSS : kit::LOSS;
    const ImU32 won = c.loose ? DIM_WON_BACK : kit::ACCENT;
    EXPECT_TRUE(box_of(v, c.loose ? kit::LOSS : DIM_LOSS).empty());
    EXPECT_TRUE(box_of(v, c.loose ? kit::ACCENT : DIM_WON_BACK).empty());
    // Rounded shapes keep their colour on vertices half a point inside the edge.
    EXPECT_TRUE(spans(box_of(v, loss), TOP, c.loss_bottom, 0.75f)) << "loss bar";
    EXPECT_TRUE(spans(box_of(v, won), c.won_top, c.won_bottom, 0.75f)) << "won-back bar";
    // A 1.5-point line, drawn through the middle of the pixel row at line_y.
    const Box line = box_of(v, kit::TEXT);
    if (std::isnan(c.line_y)) {
      EXPECT_TRUE(line.empty()) << "level line";
    } else {
      ASSERT_FALSE(line.empty()) << "level line";
      EXPECT_NEAR(line.cy(), c.line_y + 0.5f, 0.3f) << "level line";
      EXPECT_NEAR(line.x0, X0, 1.0f);
      EXPECT_NEAR(line.x1, X1, 1.0f);
    }
    const Box hatching = box_of(v, kit::TRACK, BOTTOM - 10.0f, BOTTOM + 2.0f);
    const Box word = box_of(v, kit::TRACK, TOP, BOTTOM - 10.0f);
    if (!c.loose) {
      EXPECT_TRUE(hatching.empty());
      EXPECT_TRUE(word.empty());
      continue;
    }
    // Hatching along the bottom, 8 points high, across the band; "loose" above it, centred.
    ASSERT_FALSE(hatching.empty());
    // (1-point lines reach 2 points past their ends with the half-point offset and the fringe.)
    EXPECT_NEAR(hatching.x0, X0, 2.1f);
    EXPECT_NEAR(hatching.x1, X1, 2.1f);
    EXPECT_NEAR(hatching.y0, BOTTOM - 8.0f, 2.1f);
    EXPECT_NEAR(hatching.y1, BOTTOM, 2.1f);
    ASSERT_FALSE(word.empty());
    EXPECT_LE(word.y1, BOTTOM - 12.0f);
    EXPECT_GT(word.y0, BOTTOM - 12.0f - PLOT_TEXT_SIZE - 1.0f);
    EXPECT_NEAR((word.x0 + word.x1) * 0.5f, (X0 + X1) * 0.5f, 1.5f);
  }
}

TEST(SumLevelDisplay, FrameGridsAndShadingOfTheDefaultReport) {
  HeadlessGui gui;
  std::string help;
  gui.frame([&] { sum_level_display(AnalysisReport{}, 318.0f, help); });
  const std::vector<ImDrawVert> v = tessel::testing::vertices_from(gui.draw_list(), 0);
  // No valid band: no bars, no level line.
  for (ImU32 c : {DIM_LOSS, DIM_WON_BACK, kit::TEXT}) EXPECT_TRUE(box_of(v, c).empty());
  EXPECT_TRUE(box_of(v, kit::LOSS, TOP - 1.0f).empty());
  EXPECT_TRUE(box_of(v, kit::ACCENT, TOP - 1.0f).empty());
  // The measured band of the default report, 60 Hz to 6 kHz: ln 2 / ln 400 and ln 200 / ln 400
  // of the way along the axis.
  const Box band = box_of(v, BAND_SHADING);
  ASSERT_FALSE(band.empty());
  EXPECT_NEAR(band.x0, 149.23f, 0.01f);
  EXPECT_NEAR(band.x1, 914.77f, 0.01f);
  EXPECT_EQ(band.y0, TOP);
  EXPECT_EQ(band.y1, BOTTOM);
  // The 0 dB line in LINE at the top of the area, the other four levels in GRID.
  const Box zero = box_of(v, kit::LINE);
  EXPECT_NEAR(zero.cy(), TOP + 0.5f, 0.01f);
  EXPECT_NEAR(zero.x0, 34.0f, 1.6f);
  EXPECT_NEAR(zero.x1, 1030.0f, 1.6f);
  // Legend squares: "won back by Tessel" right-aligned 10 points from the edge, its swatch 14 to 6
  // points left of its text; "lost to cancellation" 14 + 14 points further left.
  const float won_text = 1030.0f - plot_text_size("won back by Tessel").x;
  const float lost_text = won_text - 28.0f - plot_text_size("lost to cancellation").x;
  const Box won_swatch = box_of(v, kit::ACCENT);
  const Box loss_swatch = box_of(v, kit::LOSS);
  EXPECT_NEAR(won_swatch.x0, won_text - 14.0f, 0.75f);
  EXPECT_NEAR(won_swatch.x1, won_text - 6.0f, 0.75f);
  EXPECT_NEAR(won_swatch.y0, 7.0f, 0.75f);
  EXPECT_NEAR(won_swatch.y1, 15.0f, 0.75f);
  EXPECT_NEAR(loss_swatch.x0, lost_text - 14.0f, 0.75f);
  EXPECT_NEAR(loss_swatch.x1, lost_text - 6.0f, 0.75f);
  // Frequency labels in TRACK under the area, from under 50 Hz to under 10 kHz.
  Box labels;
  for (const ImDrawVert& p : v)
    if (p.col == kit::TRACK && p.pos.y > BOTTOM + 2.0f && p.pos.x > 34.0f) {
      labels.x0 = std::min(labels.x0, p.pos.x);
      labels.x1 = std::max(labels.x1, p.pos.x);
      labels.y0 = std::min(labels.y0, p.pos.y);
      labels.y1 = std::max(labels.y1, p.pos.y);
      ++labels.count;
    }
  ASSERT_FALSE(labels.empty());
  EXPECT_GE(labels.y0, BOTTOM + 3.0f);
  EXPECT_LE(labels.y1, 318.0f);
  // Centred under 50 Hz (x 118.9) and 10 kHz (x 999.7).
  EXPECT_LT(labels.x0, 118.9f - 2.0f);
  EXPECT_GT(labels.x0, 118.9f - 10.0f);
  EXPECT_GT(labels.x1, 999.7f + 4.0f);
  EXPECT_LT(labels.x1, 999.7f + 14.0f);
}

TEST(SumLevelDisplay, PaintingIsClippedToThePlot) {
  // A plot 200 points wide at the right of the window: the legend does not fit and runs out to
  // the left, where the clip rectangle must stop it.
  HeadlessGui gui;
  std::string help;
  unsigned before = 0;
  gui.frame([&] {
    before = static_cast<unsigned>(ImGui::GetWindowDrawList()->IdxBuffer.Size);
    ImGui::SetCursorPos(ImVec2(840.0f, 0.0f));
    sum_level_display(AnalysisReport{}, 190.0f, help);
  });
  const ImDrawList& dl = gui.draw_list();
  bool ran_out = false;
  int checked = 0;
  for (const ImDrawCmd& cmd : dl.CmdBuffer)
    for (unsigned i = 0; i < cmd.ElemCount; ++i) {
      if (cmd.IdxOffset + i < before) continue;  // the test window's own background
      const ImDrawVert& p = dl.VtxBuffer[dl.IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
      ran_out = ran_out || p.pos.x < 840.0f;
      if (cmd.ClipRect.x < 840.0f || cmd.ClipRect.z > 1040.0f || cmd.ClipRect.y < 0.0f || cmd.ClipRect.w > 190.0f)
        ADD_FAILURE() << "clip " << cmd.ClipRect.x << " " << cmd.ClipRect.y << " " << cmd.ClipRect.z << " "
                      << cmd.ClipRect.w;
      ++checked;
    }
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(ran_out) << "the legend is not shortened";
}

TEST(SumLevelDisplay, HoveringABandExplainsThePlotAndShowsTheBand) {
  HeadlessGui gui;
  AnalysisReport report;
  report.bands[2] = {-12.0f, -3.0f, 0.8f, true};
  std::string help;
  auto frame = [&] {
    help = "not hovered";
    gui.frame([&] { sum_level_display(report, 318.0f, help); });
  };
  auto tooltip_open = [] {
    ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w && w->Active;
  };
  // Band 2 runs from 0.2 to 0.3 of the width.
  frame();  // the window exists from here on
  gui.move(ImVec2(34.0f + 996.0f * 0.25f, 150.0f));
  frame();
  EXPECT_EQ(help, SUM_LEVEL_HELP) << "at once";
  EXPECT_FALSE(tooltip_open()) << "the tooltip waits for the hover delay";
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_TRUE(tooltip_open());
  // Over the title: the help line, but no band.
  gui.move(ImVec2(100.0f, 8.0f));
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(help, SUM_LEVEL_HELP);
  EXPECT_FALSE(tooltip_open());
  gui.move(ImVec2(500.0f, 400.0f));
  frame();
  EXPECT_EQ(help, "not hovered");
  EXPECT_FALSE(tooltip_open());
}

// The plots only show: Tab and the arrow keys pass over them from one control to the next.
TEST(Plots, AreNoKeyboardStops) {
  HeadlessGui gui;
  std::string help;
  ImGuiID first = 0, sum = 0, phase = 0, last = 0;
  auto body = [&] {
    kit::TabStops stops;
    kit::tab_from_focused_item();
    ImGui::Button("first");
    first = ImGui::GetItemID();
    sum_level_display(AnalysisReport{}, 190.0f, help);
    sum = ImGui::GetItemID();
    phase_display(AnalysisReport{}, 124.0f);
    phase = ImGui::GetItemID();
    ImGui::Button("last");
    last = ImGui::GetItemID();
  };
  auto tap = [&](int key) {
    gui.key(key, true);
    gui.frame(body);
    gui.key(key, false);
    gui.frame(body);
  };
  gui.frame(body);
  ASSERT_NE(sum, 0u);
  ASSERT_NE(phase, 0u);
  // Tab goes round the two buttons.
  std::vector<ImGuiID> focused;
  for (int i = 0; i < 4; ++i) {
    tap(HeadlessGui::KEY_TAB);
    focused.push_back(GImGui->NavId);
  }
  const ImGuiID other = focused[0] == first ? last : first;
  EXPECT_EQ(focused, (std::vector<ImGuiID>{focused[0], other, focused[0], other}));
  EXPECT_TRUE(focused[0] == first || focused[0] == last);
  // From the last button the up arrow goes straight to the first.
  if (GImGui->NavId != last) tap(HeadlessGui::KEY_TAB);
  ASSERT_EQ(GImGui->NavId, last);
  tap(HeadlessGui::KEY_UP);
  EXPECT_EQ(GImGui->NavId, first) << "the arrow keys pass over the plots too";
}

TEST(SumLevelDisplay, BandTooltipTexts) {
  AnalysisReport report;
  report.bands[2] = {-12.0f, -3.04f, 0.8f, true};
  report.bands[5] = {-7.5f, -0.5f, 0.29f, true};
  report.bands[6] = {NaN, -0.04f, 0.3f, true};
  EXPECT_EQ(band_tooltip(report, 2),
            "99 Hz \xE2\x80\x93 181 Hz\nWithout Tessel  -12.0 dB\nWith Tessel  -3.0 dB\n"
            "The layers are closely related here.");
  EXPECT_EQ(band_tooltip(report, 5),
            "600 Hz \xE2\x80\x93 1.1 kHz\nWithout Tessel  -7.5 dB\nWith Tessel  -0.5 dB\n"
            "Loose: the layers are only loosely related here.");
  EXPECT_EQ(band_tooltip(report, 6),
            "1.1 kHz \xE2\x80\x93 2.0 kHz\nWithout Tessel  \xE2\x80\x94\nWith Tessel  0.0 dB\n"
            "The layers are closely related here.");
  EXPECT_EQ(band_tooltip(report, 0), "30 Hz \xE2\x80\x93 55 Hz\nNot measured.");
  EXPECT_EQ(band_tooltip(report, 9), "6.6 kHz \xE2\x80\x93 12.0 kHz\nNot measured.");
}

}  // namespace
