// The knob driven by simulated pointer and keys, and its drawing read back from the draw list.
#include "kit/knob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "common/ui/tests/support/headless_gui.h"
#include "kit/paint.h"
#include "kit/palette.h"

using namespace tessel;
using namespace tessel::kit;
using tessel::testing::HeadlessGui;

namespace {

constexpr Range RANGE{20.0f, 500.0f};
constexpr float DEFAULT = 100.0f;
constexpr float S = 58.0f;
const ImVec2 CENTRE(29.0f, 29.0f);

struct KnobFixture : ::testing::Test {
  HeadlessGui gui;
  float value = 200.0f;
  Interaction last;
  std::function<void()> body = [this] { last = knob(value, RANGE, DEFAULT, S, ACCENT); };
  void frame() { gui.frame(body); }
  // Press on the knob, move by dy in steps of 6 points, release.
  void drag(float dy, bool shift = false) {
    gui.wait(body);  // no double-click with the previous press
    gui.move(CENTRE);
    frame();
    gui.press();
    frame();
    gui.shift(shift);
    const float step = dy > 0 ? 6.0f : -6.0f;
    for (float moved = 0; std::fabs(moved) < std::fabs(dy); moved += step) {
      gui.move(ImVec2(CENTRE.x, CENTRE.y + moved + step));
      frame();
    }
    gui.release();
    gui.shift(false);
    frame();
  }
  void tap_key(int k, bool shift = false) {
    gui.shift(shift);
    gui.key(k, true);
    frame();
    gui.key(k, false);
    gui.shift(false);
    frame();
  }
};

TEST_F(KnobFixture, DragSweepsTheRangeOver180Points) {
  drag(-18.0f);
  EXPECT_FLOAT_EQ(value, 248.0f);  // 480 × 18 / 180
  drag(-18.0f, true);
  EXPECT_NEAR(value, 252.8f, 1e-3f);  // a tenth with Shift
  drag(18.0f);
  EXPECT_NEAR(value, 204.8f, 1e-3f);
}

TEST_F(KnobFixture, DragStopsAtTheEnds) {
  drag(-400.0f);
  EXPECT_EQ(value, 500.0f);
  drag(400.0f);
  EXPECT_EQ(value, 20.0f);
}

TEST_F(KnobFixture, DoubleClickRestoresTheDefault) {
  gui.move(CENTRE);
  frame();
  for (int i = 0; i < 2; ++i) {
    gui.press();
    frame();
    gui.release();
    frame();
  }
  EXPECT_EQ(value, DEFAULT);
}

// A knob that moves while it is dragged (here something before it grows with the value, as a
// value box sized to its text would) keeps the drag: its identity is not its place.
TEST_F(KnobFixture, AKnobThatMovesDuringItsDragKeepsIt) {
  value = 100.0f;
  body = [this] {
    ImGui::Dummy(ImVec2(value * 0.05f, 1.0f));
    ImGui::SameLine(0.0f, 0.0f);
    last = knob(value, RANGE, DEFAULT, S, ACCENT);
  };
  gui.move(ImVec2(5.0f + 29.0f, 29.0f));
  frame();
  gui.press();
  frame();
  for (int i = 1; i <= 10; ++i) {
    gui.move(ImVec2(34.0f, 29.0f - 6.0f * static_cast<float>(i)));
    frame();
  }
  gui.release();
  frame();
  // 60 points up of the 180 that sweep 480: +160.
  EXPECT_NEAR(value, 260.0f, 0.01f);
}

TEST_F(KnobFixture, ArrowKeysStepWhileFocusedAndFocusLeavesOnAClickElsewhere) {
  value = 498.5f;
  tap_key(HeadlessGui::KEY_UP);
  EXPECT_EQ(value, 498.5f) << "no focus before the first drag";
  drag(0.0f);
  EXPECT_TRUE(last.has_focus);
  tap_key(HeadlessGui::KEY_UP);
  EXPECT_FLOAT_EQ(value, 499.5f);
  tap_key(HeadlessGui::KEY_RIGHT);
  EXPECT_FLOAT_EQ(value, 500.0f) << "clamped at max";
  tap_key(HeadlessGui::KEY_LEFT);
  EXPECT_FLOAT_EQ(value, 499.0f);
  tap_key(HeadlessGui::KEY_DOWN, true);
  EXPECT_NEAR(value, 498.9f, 1e-3f);
  tap_key(HeadlessGui::KEY_UP, true);
  EXPECT_NEAR(value, 499.0f, 1e-3f);

  gui.move(ImVec2(300, 300));
  frame();
  gui.press();
  frame();
  gui.release();
  frame();
  EXPECT_FALSE(last.has_focus);
  tap_key(HeadlessGui::KEY_DOWN);
  EXPECT_NEAR(value, 499.0f, 1e-3f);
}

// Vertices of one colour, as distances and angles (degrees, 0 … 360, y down) around a point.
struct Polar {
  float r, deg;
};
std::vector<Polar> vertices(const ImDrawList& dl, ImU32 colour, ImVec2 around) {
  std::vector<Polar> out;
  for (const ImDrawVert& v : dl.VtxBuffer) {
    if (v.col != colour) continue;
    const float dx = v.pos.x - around.x, dy = v.pos.y - around.y;
    float a = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float>;
    if (a < 0) a += 360.0f;
    out.push_back({std::hypot(dx, dy), a});
  }
  return out;
}
bool has_vertex(const ImDrawList& dl, ImVec2 p, ImU32 colour) {
  for (const ImDrawVert& v : dl.VtxBuffer)
    if (v.col == colour && std::fabs(v.pos.x - p.x) < 1e-3f && std::fabs(v.pos.y - p.y) < 1e-3f) return true;
  return false;
}

// The pointer's TEXT vertices lie along the ray at `deg` between its two radii (within the
// stroke's half width and its anti-aliasing).
void expect_pointer(const ImDrawList& dl, float deg) {
  const KnobGeometry g(S);
  const float a = deg * std::numbers::pi_v<float> / 180.0f;
  int n = 0;
  for (const ImDrawVert& v : dl.VtxBuffer) {
    if (v.col != TEXT) continue;
    const float x = v.pos.x - CENTRE.x, y = v.pos.y - CENTRE.y;
    const float along = x * std::cos(a) + y * std::sin(a);
    const float across = -x * std::sin(a) + y * std::cos(a);
    EXPECT_LE(std::fabs(across), 2.8f);
    EXPECT_GE(along, g.pointer_inner - 0.8f);
    EXPECT_LE(along, g.pointer_outer + 0.8f);
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST(KnobDrawing, GeometryAndColoursOfA58PointKnob) {
  const KnobGeometry g(58.0f);
  EXPECT_NEAR(g.radius, 26.68f, 1e-4f);
  EXPECT_NEAR(g.arc_radius, 25.18f, 1e-4f);
  EXPECT_NEAR(g.shadow_radius, 20.68f, 1e-4f);
  EXPECT_NEAR(g.body_radius, 19.68f, 1e-4f);
  EXPECT_NEAR(g.cap_radius, 14.5632f, 1e-4f);
  EXPECT_NEAR(g.pointer_inner, 5.09712f, 1e-4f);
  EXPECT_NEAR(g.pointer_outer, 12.5632f, 1e-4f);
  EXPECT_NEAR(g.focus_radius, 28.68f, 1e-4f);

  HeadlessGui gui;
  float value = 260.0f;  // the middle of 20 … 500: pointer straight up, arc to 270°
  gui.frame([&] { knob(value, RANGE, DEFAULT, S, ACCENT); });
  const ImDrawList& dl = gui.draw_list();

  // Track: stroke centred on radius 25.18, the gap at the bottom between 45° and 135°.
  const auto track = vertices(dl, TRACK, CENTRE);
  ASSERT_FALSE(track.empty());
  for (const Polar& p : track) {
    EXPECT_NEAR(p.r, g.arc_radius, 1.3f);
    EXPECT_FALSE(p.deg > 47.0f && p.deg < 133.0f) << p.deg;
  }
  // Value arc: from 135° to 270°.
  const auto arc = vertices(dl, ACCENT, CENTRE);
  ASSERT_FALSE(arc.empty());
  for (const Polar& p : arc) {
    EXPECT_NEAR(p.r, g.arc_radius, 1.3f);
    EXPECT_TRUE(p.deg > 133.0f && p.deg < 272.0f) << p.deg;
  }
  // Shadow: centred 2 points low.
  for (const Polar& p : vertices(dl, KNOB_SHADOW, ImVec2(CENTRE.x, CENTRE.y + 2.0f)))
    EXPECT_NEAR(p.r, g.shadow_radius, 0.6f);
  // Body and cap: fan meshes coloured by height, rim vertex 0 at the right, vertex 12 at the bottom.
  EXPECT_TRUE(has_vertex(dl, CENTRE, disc_colour(BORDER_HOVER, KNOB_BODY_BOTTOM, 0.5f)));
  EXPECT_TRUE(
      has_vertex(dl, ImVec2(CENTRE.x + g.body_radius, CENTRE.y), disc_colour(BORDER_HOVER, KNOB_BODY_BOTTOM, 0.5f)));
  EXPECT_TRUE(has_vertex(dl, ImVec2(CENTRE.x, CENTRE.y + g.body_radius), KNOB_BODY_BOTTOM));
  EXPECT_TRUE(has_vertex(dl, ImVec2(CENTRE.x, CENTRE.y - g.cap_radius), KNOB_CAP_TOP));
  EXPECT_TRUE(has_vertex(dl, ImVec2(CENTRE.x, CENTRE.y + g.cap_radius), KNOB_CAP_BOTTOM));
  EXPECT_FALSE(vertices(dl, KNOB_BODY_OUTLINE, CENTRE).empty());
  // Pointer: straight up from 5.097 to 12.563 points.
  expect_pointer(dl, 270.0f);
  // No focus ring without keyboard focus.
  for (const Polar& p : arc) EXPECT_LT(p.r, g.focus_radius - 1.0f);
}

TEST(KnobDrawing, EndsOfTheRangeAndTheFocusRing) {
  HeadlessGui gui;
  float value = RANGE.min;
  gui.frame([&] { knob(value, RANGE, DEFAULT, S, ACCENT); });
  EXPECT_TRUE(vertices(gui.draw_list(), ACCENT, CENTRE).empty()) << "no arc at min";
  expect_pointer(gui.draw_list(), 135.0f);

  value = RANGE.max;
  gui.move(CENTRE);
  gui.frame([&] { knob(value, RANGE, DEFAULT, S, ACCENT); });
  gui.press();
  gui.frame([&] { knob(value, RANGE, DEFAULT, S, ACCENT); });  // focus from the press
  gui.frame([&] { knob(value, RANGE, DEFAULT, S, ACCENT); });
  const auto accent = vertices(gui.draw_list(), ACCENT, CENTRE);
  float min_deg = 360, max_deg = 0;
  bool ring = false;
  for (const Polar& p : accent) {
    if (p.r > KnobGeometry(S).focus_radius - 2.2f) {  // the ring, drawn with a textured line
      ring = true;
      continue;
    }
    // The full arc wraps through 360°: 135 … 360 and 0 … 45.
    EXPECT_FALSE(p.deg > 47.0f && p.deg < 133.0f) << p.deg << " r " << p.r;
    min_deg = std::min(min_deg, p.deg);
    max_deg = std::max(max_deg, p.deg);
  }
  EXPECT_TRUE(ring);
  expect_pointer(gui.draw_list(), 45.0f);
}

TEST(KnobDrawing, AnAllZeroAccentDrawsNoVisibleArc) {
  HeadlessGui gui;
  float value = 400.0f;
  gui.frame([&] { knob(value, RANGE, DEFAULT, S, 0); });
  for (const ImDrawVert& v : gui.draw_list().VtxBuffer) {
    const float r = std::hypot(v.pos.x - CENTRE.x, v.pos.y - CENTRE.y);
    if (r > KnobGeometry(S).arc_radius - 1.3f && r < KnobGeometry(S).arc_radius + 1.3f) {
      EXPECT_TRUE(v.col == TRACK || (v.col >> IM_COL32_A_SHIFT) == 0) << std::hex << v.col;
    }
  }
}

TEST(ValueText, FewestDecimalsThatShowTheValue) {
  struct Case {
    float v;
    const char* suffix;
    const char* text;
  };
  for (const Case& c : {Case{60.0f, " Hz", "60.0 Hz"}, Case{1.5f, " s", "1.5 s"}, Case{-50.25f, " dB", "-50.25 dB"},
                        Case{6000.125f, " Hz", "6000.125 Hz"}, Case{0.1f, "", "0.1"}, Case{1.0f / 3.0f, "", "0.333"}}) {
    char buf[64];
    format_value(buf, sizeof buf, c.v, c.suffix);
    EXPECT_STREQ(buf, c.text);
  }
}

TEST_F(KnobFixture, LabeledKnobValueBoxEditsTheSameValue) {
  ImRect box;
  body = [&] {
    last = labeled_knob("LOW", value, RANGE, DEFAULT, " Hz", S, ACCENT);
    box = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());  // the value box
  };
  frame();
  EXPECT_GT(box.Min.y, S) << "under the knob and its label";
  // A horizontal drag on the value box moves 0.1 per point.
  const ImVec2 p((box.Min.x + box.Max.x) * 0.5f, (box.Min.y + box.Max.y) * 0.5f);
  gui.move(p);
  frame();
  gui.press();
  frame();
  for (int i = 1; i <= 10; ++i) {
    gui.move(ImVec2(p.x + 10.0f * static_cast<float>(i), p.y));
    frame();
  }
  gui.release();
  frame();
  EXPECT_GT(value, 200.0f);
  EXPECT_LE(value, 210.0f);
}

}  // namespace
