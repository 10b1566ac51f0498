// The phase display and the plot frame it shares with the sum level display, read back from a
// headless frame's draw list.
#include "panels/phase_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "common/ui/tests/support/headless_gui.h"
#include "draw_probe.h"
#include "kit/palette.h"
#include "panels/plot_frame.h"

using namespace tessel;
using tessel::testing::Box;
using tessel::testing::box_of;
using tessel::testing::HeadlessGui;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// At 1040 × 124 the plot area runs from (34, 20) to (1030, 118): centre line 69, 49 points to
// +180° and -180°; point i sits at x = 34 + 996 i / 95.
constexpr float TOP = 20.0f, BOTTOM = 118.0f, CENTRE = 69.0f;
float point_x(int i) { return 34.0f + 996.0f * static_cast<float>(i) / 95.0f; }

struct Drawn {
  std::vector<ImDrawVert> tail;                 // the curves' vertices
  std::vector<std::array<ImDrawVert, 3>> tris;  // the curves' triangles
};

// What the curves add to the frame: the display with `report` past the display with every point
// invalid (the curves come last).
Drawn curves(HeadlessGui& gui, const AnalysisReport& report) {
  gui.frame([&] { phase_display(AnalysisReport{}, 124.0f); });
  const int base = gui.draw_list().VtxBuffer.Size;
  gui.frame([&] { phase_display(report, 124.0f); });
  const ImDrawList& dl = gui.draw_list();
  Drawn d{tessel::testing::vertices_from(dl, base), {}};
  for (const ImDrawCmd& cmd : dl.CmdBuffer)
    for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
      std::array<ImDrawVert, 3> t;
      bool tail = true;
      for (unsigned j = 0; j < 3; ++j) {
        const unsigned idx = dl.IdxBuffer[cmd.IdxOffset + i + j] + cmd.VtxOffset;
        tail = tail && static_cast<int>(idx) >= base;
        t[j] = dl.VtxBuffer[idx];
      }
      if (tail) d.tris.push_back(t);
    }
  return d;
}

// The gaps (i - 1, i) that a segment in `colour` spans: a triangle in that colour reaching from
// near point i - 1 to near point i.
std::set<int> joined(const Drawn& d, ImU32 colour) {
  std::set<int> out;
  for (const auto& t : d.tris) {
    bool ours = false;
    float x0 = 1e30f, x1 = -1e30f;
    for (const ImDrawVert& v : t) {
      ours = ours || v.col == colour;
      x0 = std::min(x0, v.pos.x);
      x1 = std::max(x1, v.pos.x);
    }
    if (!ours) continue;
    for (int i = 1; i < 96; ++i)
      if (x0 < point_x(i - 1) + 1.0f && x1 > point_x(i) - 1.0f) out.insert(i);
  }
  return out;
}

TEST(PhaseDisplay, CurveBreaks) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> points;  // valid points and their "before" phase
    std::set<int> joined;                       // gaps (i - 1, i) with a segment
  };
  const Case cases[] = {
      {"small step", {{10, 170}, {11, -5}}, {11}},
      {"a wrap: 345 degrees", {{10, 170}, {11, -175}}, {}},
      {"just under 180 degrees", {{10, 0}, {11, 179.9f}}, {11}},
      {"exactly 180 degrees is a wrap", {{10, -90}, {11, 90}}, {}},
      {"an invalid point between", {{10, 0}, {12, 0}}, {}},
      {"a NaN point between", {{10, 0}, {11, NaN}, {12, 0}}, {}},
      {"an infinite point between", {{10, 0}, {11, INFINITY}, {12, 0}}, {}},
      {"a run broken by a wrap", {{10, 100}, {11, 150}, {12, -150}, {13, -100}}, {11, 13}},
      {"a single point", {{40, 10}}, {}},
      {"the last two points", {{94, 10}, {95, 20}}, {95}},
  };
  HeadlessGui gui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisReport report;
    for (auto [i, deg] : c.points) report.points[i] = {deg, 0.0f, 0.0f, 1.0f, true};
    const Drawn d = curves(gui, report);
    EXPECT_EQ(joined(d, kit::TEXT_MUTED), c.joined);
    // Every vertex finite and within the plot area's height: no stray line.
    EXPECT_TRUE(tessel::testing::all_inside(d.tail, ImVec2(34.0f, TOP), ImVec2(1030.0f, BOTTOM), 2.0f));
    // The other two curves are flat at 0 and joined wherever two valid points neighbour.
    std::set<int> neighbours;
    for (std::size_t j = 1; j < c.points.size(); ++j)
      if (c.points[j].first == c.points[j - 1].first + 1) neighbours.insert(c.points[j].first);
    EXPECT_EQ(joined(d, kit::BLUE), neighbours);
    EXPECT_EQ(joined(d, kit::ACCENT), neighbours);
  }
}

TEST(PhaseDisplay, PhasesBeyondHalfATurnAreClampedToTheEdges) {
  HeadlessGui gui;
  AnalysisReport report;
  report.points[10] = {250.0f, -400.0f, 0.0f, 1.0f, true};
  report.points[11] = {200.0f, -230.0f, 0.0f, 1.0f, true};
  const Drawn d = curves(gui, report);
  // Lines are drawn through pixel centres, half a point below and right of their coordinates.
  const Box before = box_of(d.tail, kit::TEXT_MUTED);
  ASSERT_FALSE(before.empty());
  EXPECT_NEAR(before.cy(), TOP + 0.5f, 0.3f);
  const Box after = box_of(d.tail, kit::ACCENT);
  ASSERT_FALSE(after.empty());
  EXPECT_NEAR(after.cy(), BOTTOM + 0.5f, 0.3f);
  // Chain 0: on the centre line.
  EXPECT_NEAR(box_of(d.tail, kit::BLUE).cy(), CENTRE + 0.5f, 0.3f);
}

TEST(PhaseDisplay, SegmentsTakeTheWeightOfTheirLaterPoint) {
  HeadlessGui gui;
  AnalysisReport report;
  report.points[10] = {0.0f, 0.0f, 0.0f, 1.0f, true};
  report.points[11] = {10.0f, 10.0f, 10.0f, 0.0f, true};
  report.points[12] = {20.0f, 20.0f, 20.0f, 0.3f, true};
  const Drawn d = curves(gui, report);
  EXPECT_EQ(joined(d, faded(kit::TEXT_MUTED, 0.0f)), std::set<int>{11});
  EXPECT_EQ(joined(d, faded(kit::ACCENT, 0.0f)), std::set<int>{11});
  EXPECT_EQ(joined(d, faded(kit::TEXT_MUTED, 0.3f)), std::set<int>{12});
  EXPECT_EQ(joined(d, faded(kit::ACCENT, 0.3f)), std::set<int>{12});
  EXPECT_TRUE(joined(d, kit::TEXT_MUTED).empty());
  EXPECT_EQ(joined(d, kit::BLUE), (std::set<int>{11, 12})) << "the chain is never faded";
}

// Blended over black, the faded colour gives the premultiplied channels 0.75 w + 0.25 of the
// colour, alpha included.
TEST(PhaseDisplay, FadingByWeight) {
  struct Case {
    float weight;
    unsigned r, g, b, a;  // premultiplied, from TEXT_MUTED #8C929C
  };
  const Case cases[] = {
      {1.0f, 140, 146, 156, 255}, {0.0f, 35, 37, 39, 64},  {0.5f, 88, 91, 98, 159},    {0.3f, 67, 69, 74, 121},
      {NaN, 35, 37, 39, 64},      {-2.0f, 35, 37, 39, 64}, {7.0f, 140, 146, 156, 255},
  };
  for (const Case& c : cases) {
    const ImU32 f = faded(kit::TEXT_MUTED, c.weight);
    const unsigned a = (f >> IM_COL32_A_SHIFT) & 0xFF;
    auto over_black = [&](int shift) { return (((f >> shift) & 0xFF) * a + 127) / 255; };
    EXPECT_EQ(a, c.a) << c.weight;
    EXPECT_NEAR(over_black(IM_COL32_R_SHIFT), c.r, 1) << c.weight;
    EXPECT_NEAR(over_black(IM_COL32_G_SHIFT), c.g, 1) << c.weight;
    EXPECT_NEAR(over_black(IM_COL32_B_SHIFT), c.b, 1) << c.weight;
  }
}

TEST(PhaseDisplay, WithoutValidPointsOnlyTheFrameIsDrawn) {
  HeadlessGui gui;
  gui.frame([&] { phase_display(AnalysisReport{}, 124.0f); });
  const std::vector<ImDrawVert> v = tessel::testing::vertices_from(gui.draw_list(), 0);
  EXPECT_FALSE(box_of(v, kit::WELL).empty());
  EXPECT_FALSE(box_of(v, BAND_SHADING).empty());
  // Legend swatches only: "Tessel's chain" rightmost, its 2-point line 16 to 6 points left of its
  // text at y 10; then "after" and "before", 28 points between a swatch's text and the next text.
  const float chain_text = 1030.0f - plot_text_size("Tessel's chain").x;
  const float after_text = chain_text - 28.0f - plot_text_size("after").x;
  const float before_text = after_text - 28.0f - plot_text_size("before").x;
  for (auto [colour, text] : {std::pair{kit::BLUE, chain_text}, {kit::ACCENT, after_text}, {kit::TRACK, before_text}}) {
    const Box swatch = box_of(v, colour, 0.0f, 15.0f);
    ASSERT_FALSE(swatch.empty());
    EXPECT_NEAR(swatch.cy(), 10.5f, 0.01f);
    EXPECT_NEAR(swatch.x0, text - 16.0f, 2.0f);
    EXPECT_NEAR(swatch.x1, text - 6.0f + 1.0f, 2.0f);
  }
  EXPECT_TRUE(box_of(v, kit::BLUE, 15.0f).empty()) << "no chain curve";
  EXPECT_TRUE(box_of(v, kit::ACCENT, 15.0f).empty()) << "no after curve";
  // The 0° line in LINE at the centre; ±180° at the area's edges in GRID.
  EXPECT_NEAR(box_of(v, kit::LINE).cy(), CENTRE + 0.5f, 0.01f);
  const Box grid = box_of(v, kit::GRID);
  EXPECT_NEAR(grid.y0, TOP - 0.5f, 1.1f);
  EXPECT_NEAR(grid.y1, BOTTOM + 1.5f, 1.1f);
  // Labels -90°, 0° and 90° left of the area (0° muted, the others TRACK), none under it.
  const Box zero_label = box_of(v, kit::TEXT_MUTED, 30.0f);
  ASSERT_FALSE(zero_label.empty());
  EXPECT_NEAR(zero_label.cy(), CENTRE, 2.0f);
  EXPECT_GE(zero_label.x0, 5.0f);
  EXPECT_LT(zero_label.x1, 34.0f);
  const Box side_labels = box_of(v, kit::TRACK, 15.0f);
  ASSERT_FALSE(side_labels.empty());
  EXPECT_NEAR(side_labels.y0, CENTRE - 24.5f - PLOT_TEXT_SIZE * 0.5f, 2.0f);
  EXPECT_NEAR(side_labels.y1, CENTRE + 24.5f + PLOT_TEXT_SIZE * 0.5f, 2.0f);
  EXPECT_LT(side_labels.x1, 34.0f);
}

TEST(PlotFrame, BandShadingFollowsTheReportsBand) {
  struct Case {
    float low, high;
    float x0, x1;  // NaN: no shading
  };
  // x(f) = 34 + 996 ln(f / 30) / ln 400
  const Case cases[] = {
      {100.0f, 1000.0f, 234.14f, 616.92f},
      {10.0f, 20000.0f, 34.0f, 1030.0f},  // clamped to the axis
      {1000.0f, 1000.0f, NaN, NaN},       // empty
      {1000.0f, 100.0f, NaN, NaN},        // reversed
      {NaN, 1000.0f, NaN, NaN},
      {100.0f, NaN, NaN, NaN},
      {-5.0f, 1000.0f, NaN, NaN},
  };
  HeadlessGui gui;
  for (const Case& c : cases) {
    AnalysisReport report;
    report.band_low_hz = c.low;
    report.band_high_hz = c.high;
    gui.frame([&] { phase_display(report, 124.0f); });
    const Box band = box_of(tessel::testing::vertices_from(gui.draw_list(), 0), BAND_SHADING);
    if (std::isnan(c.x0)) {
      EXPECT_TRUE(band.empty()) << c.low << " " << c.high;
      continue;
    }
    ASSERT_FALSE(band.empty()) << c.low << " " << c.high;
    EXPECT_NEAR(band.x0, c.x0, 0.01f);
    EXPECT_NEAR(band.x1, c.x1, 0.01f);
    EXPECT_EQ(band.y0, TOP);
    EXPECT_EQ(band.y1, BOTTOM);
  }
}

TEST(PlotFrame, FrequencyFraction) {
  EXPECT_EQ(frequency_fraction(30.0f), 0.0f);
  EXPECT_NEAR(frequency_fraction(600.0f), 0.5f, 1e-6f);  // 20 = √400
  EXPECT_NEAR(frequency_fraction(12000.0f), 1.0f, 1e-6f);
  EXPECT_EQ(frequency_fraction(20.0f), 0.0f);
  EXPECT_EQ(frequency_fraction(0.0f), 0.0f);
  EXPECT_EQ(frequency_fraction(1e9f), 1.0f);
  EXPECT_TRUE(std::isnan(frequency_fraction(NaN)));
  EXPECT_TRUE(std::isnan(frequency_fraction(-1.0f)));
  // The fixed tables: point i at i / 95 of the axis, band edge k at k / 10.
  for (std::size_t i = 0; i < PHASE_POINTS; ++i)
    EXPECT_NEAR(axis_tables().point_u[i], static_cast<float>(i) / 95.0f, 1e-6f);
  for (std::size_t k = 0; k <= REPORT_BANDS; ++k) EXPECT_NEAR(axis_tables().edge_u[k], k / 10.0f, 1e-6f);
}

}  // namespace
