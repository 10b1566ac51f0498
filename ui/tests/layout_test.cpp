// The card and the editor's layout, read back from the draw list of a headless frame.
#include "panels/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ui/tests/support/headless_gui.h"
#include "kit/paint.h"
#include "kit/palette.h"
#include "kit/region.h"
#include "panels/card.h"
#include "panels/frequency_text.h"
#include "panels/header.h"
#include "panels/readouts.h"

using namespace tessel;
using tessel::testing::HeadlessGui;

namespace {

// The rectangles of the card gradients in the frame: their top corners are CARD_TOP and their
// bottom corners SURFACE, in the order painted.
std::vector<ImRect> card_rects(const ImDrawList& dl) {
  std::vector<ImRect> out;
  const ImVector<ImDrawVert>& v = dl.VtxBuffer;
  for (int i = 0; i + 3 < v.Size; ++i)
    if (v[i].col == kit::CARD_TOP && v[i + 1].col == kit::CARD_TOP && v[i + 2].col == kit::SURFACE &&
        v[i + 3].col == kit::SURFACE)
      out.emplace_back(v[i].pos, v[i + 2].pos);
  return out;
}

// Where a colour is first painted: its first place in the index buffer, which is the order
// the renderer draws in (the vertex buffer keeps the order written).
int first_vertex(const ImDrawList& dl, ImU32 colour) {
  for (int i = 0; i < dl.IdxBuffer.Size; ++i)
    if (dl.VtxBuffer[dl.IdxBuffer[i]].col == colour) return i;
  return -1;
}

// The box around every vertex a frame of the layout draws after the backdrop, which alone
// reaches the window's edges.
ImRect drawn_box(HeadlessGui& gui, ControlValues& values, EditorUiState& state) {
  gui.frame([] { kit::paint_backdrop(); });
  const int backdrop = gui.draw_list().VtxBuffer.Size;
  gui.frame([&] { layout(values, state); });
  ImRect box(ImVec2(1e9f, 1e9f), ImVec2(-1e9f, -1e9f));
  const ImVector<ImDrawVert>& vtx = gui.draw_list().VtxBuffer;
  for (int i = backdrop; i < vtx.Size; ++i) box.Add(vtx[i].pos);
  return box;
}

TEST(Card, MarginBorderGradientAndHighlightInOrder) {
  HeadlessGui gui;
  ImRect outer, small;
  gui.frame([&] {
    outer = card({250.0f, 318.0f}, [](float width) {
      EXPECT_EQ(width, 250.0f);
      ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetCursorScreenPos(), ImVec2(40, 40), kit::BLUE);
      ImGui::Dummy(ImVec2(100, 400));  // taller than the minimum
    });
    small = card({100.0f, 50.0f}, [](float) { ImGui::Dummy(ImVec2(10, 10)); });
  });
  EXPECT_EQ(outer.Min.x, 0.0f);
  EXPECT_EQ(outer.GetWidth(), 250.0f + 2 * 15.0f);
  EXPECT_EQ(outer.GetHeight(), 400.0f + 2 * 15.0f);
  EXPECT_EQ(small.GetHeight(), 50.0f + 2 * 15.0f) << "at least the minimum height";
  EXPECT_EQ(small.Min.y, outer.Max.y + ImGui::GetStyle().ItemSpacing.y) << "the cursor moved past the card";

  const ImDrawList& dl = gui.draw_list();
  // Painting order: gradient, border, content, then the highlight on top.
  const int gradient = first_vertex(dl, kit::CARD_TOP);
  const int border = first_vertex(dl, kit::LINE);
  const int content = first_vertex(dl, kit::BLUE);
  const int highlight = first_vertex(dl, CARD_HIGHLIGHT);
  ASSERT_GE(gradient, 0);
  EXPECT_LT(gradient, border);
  EXPECT_LT(border, content);
  EXPECT_LT(content, highlight);
  // Content starts inside the 1-point border and the 14-point margin.
  EXPECT_EQ(dl.VtxBuffer[dl.IdxBuffer[content]].pos.x, 15.0f);
  // The highlight runs from min x + 1 to max x − 1 in the row below the border.
  float hx0 = 1e9f, hx1 = -1e9f;
  for (const ImDrawVert& v : dl.VtxBuffer)
    if (v.col == CARD_HIGHLIGHT && v.pos.y > outer.Min.y && v.pos.y < outer.Min.y + 3.0f) {
      hx0 = std::min(hx0, v.pos.x);
      hx1 = std::max(hx1, v.pos.x);
    }
  EXPECT_NEAR(hx0, outer.Min.x + 1.0f, 1.01f);
  EXPECT_NEAR(hx1, outer.Max.x - 1.0f, 1.01f);
}

TEST(Card, ContentWrapsAndClipsAtTheCard) {
  HeadlessGui gui(ImVec2(1040, 650));
  float avail = 0.0f;
  ImVec2 clip_min, clip_max;
  float text_right = 0.0f;
  ImRect outer;
  gui.frame([&] {
    ImGui::SetCursorPosX(100.0f);
    outer = card({250.0f, 0.0f}, [&](float) {
      avail = ImGui::GetContentRegionAvail().x;
      clip_min = ImGui::GetWindowDrawList()->GetClipRectMin();
      clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
      ImGui::PushStyleColor(ImGuiCol_Text, kit::BLUE);
      ImGui::TextWrapped("%s",
                         "a sentence long enough to wrap several times inside a column of two hundred and fifty "
                         "points, and then some more words so that it surely does");
      ImGui::PopStyleColor();
    });
  });
  EXPECT_EQ(avail, 250.0f) << "the window's full width must not leak into the card";
  EXPECT_EQ(clip_min.x, outer.Min.x + CARD_BORDER);
  EXPECT_EQ(clip_max.x, outer.Max.x - CARD_BORDER);
  for (const ImDrawVert& v : gui.draw_list().VtxBuffer)
    if (v.col == kit::BLUE) text_right = std::max(text_right, v.pos.x);
  EXPECT_GT(text_right, outer.Min.x + 15.0f + 150.0f) << "the text fills the column";
  EXPECT_LE(text_right, outer.Max.x - 15.0f) << "and wraps at its right edge";
  // Outside the card the whole window is available again.
  gui.frame([&] {
    card({250.0f, 0.0f}, [](float) {});
    avail = ImGui::GetContentRegionAvail().x;
  });
  EXPECT_EQ(avail, 1040.0f);
}

// An explicit space replaces the item spacing after an item, and is added where the cursor was
// placed by hand.
TEST(Layout, ExplicitVerticalSpaceReplacesTheItemSpacing) {
  HeadlessGui gui;
  float after_item = 0.0f, at_start = 0.0f, placed = 0.0f;
  gui.frame([&] {
    kit::vspace(2.0f);
    at_start = ImGui::GetCursorPosY();
    ImGui::Dummy(ImVec2(10, 20));
    kit::vspace(6.0f);
    after_item = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(200.0f);
    kit::vspace(4.0f);
    placed = ImGui::GetCursorPosY();
  });
  EXPECT_EQ(at_start, 2.0f);
  EXPECT_EQ(after_item, 2.0f + 20.0f + 6.0f);
  EXPECT_EQ(placed, 204.0f);
}

TEST(FrequencyText, WholeHertzBelowOneKilohertzThenOneDecimal) {
  const struct {
    float hz;
    const char* text;
  } cases[] = {{60.0f, "60 Hz"},     {120.4f, "120 Hz"},   {999.6f, "1000 Hz"},    {1000.0f, "1.0 kHz"},
               {4000.0f, "4.0 kHz"}, {6000.0f, "6.0 kHz"}, {12000.0f, "12.0 kHz"}, {500.0f, "500 Hz"},
               {0.0f, "0 Hz"},       {1049.0f, "1.0 kHz"}, {NAN, "\xE2\x80\x94"}};
  for (const auto& c : cases) EXPECT_EQ(editor_frequency_text(c.hz), c.text) << c.hz;
}

TEST(Layout, CardsOfBothViewsAndTheHelpLine) {
  for (float width : {1040.0f, 1400.0f}) {
    HeadlessGui gui(ImVec2(width, 650));
    ControlValues values;
    EditorUiState state;
    state.help_text = "left over from the last frame";
    std::vector<ImRect> main_rects;
    for (kit::View view : {kit::View::Main, kit::View::Advanced}) {
      state.view = view;
      gui.frame([&] { layout(values, state); });
      const std::vector<ImRect> rects = card_rects(gui.draw_list());
      ASSERT_EQ(rects.size(), 3u);
      const ImRect& readouts = rects[0];
      const ImRect& plots = rects[1];
      const ImRect& controls = rects[2];
      EXPECT_EQ(readouts.GetWidth(), READOUTS_WIDTH + 30.0f) << "250 wide at any window width";
      EXPECT_EQ(readouts.GetHeight(), MIDDLE_ROW_HEIGHT + 30.0f);
      EXPECT_EQ(plots.Min.x, readouts.Max.x + 4.0f);
      EXPECT_EQ(readouts.Min.x, EDGE_INSET_X);
      EXPECT_EQ(plots.Max.x, width - EDGE_INSET_X) << "the plots card takes the rest";
      EXPECT_EQ(plots.Min.y, readouts.Min.y) << "the row is aligned to its top";
      EXPECT_EQ(plots.GetHeight(), readouts.GetHeight()) << "190 + 4 + 124 = 318";
      EXPECT_EQ(controls.Min.x, EDGE_INSET_X);
      EXPECT_EQ(controls.Max.x, width - EDGE_INSET_X);
      EXPECT_GT(controls.Min.y, readouts.Max.y);
      if (view == kit::View::Main)
        main_rects = rects;
      else
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rects[i].Max.y, main_rects[i].Max.y) << "same height in both views";
      EXPECT_EQ(state.help_text, DEFAULT_HELP);
      // The help line's text is the last muted text drawn, under the controls card.
      const ImVector<ImDrawVert>& vtx = gui.draw_list().VtxBuffer;
      int last = vtx.Size - 1;
      while (last >= 0 && vtx[last].col != kit::TEXT_MUTED) --last;
      ASSERT_GE(last, 0);
      EXPECT_GT(vtx[last].pos.y, controls.Max.y);
    }
  }
}

TEST(Layout, PointerDownFlagFollowsAnyButton) {
  HeadlessGui gui;
  ControlValues values;
  EditorUiState state;
  gui.frame([&] { layout(values, state); });
  EXPECT_FALSE(state.pointer_down);
  gui.press(1);
  gui.frame([&] { layout(values, state); });
  EXPECT_TRUE(state.pointer_down);
  gui.release(1);
  gui.frame([&] { layout(values, state); });
  EXPECT_FALSE(state.pointer_down);
}

}  // namespace

namespace {

// Every panel filled with its longest content: four sections, the clicks warning, the late-layer
// status over three lines and the skipped-block notice. At the 960 × 610 minimum the help line
// stays whole inside the window, in both views.
TEST(Layout, EveryPanelFilledFitsTheMinimumSize) {
  for (kit::View view : {kit::View::Main, kit::View::Advanced}) {
    HeadlessGui gui(ImVec2(960, 610));
    ControlValues values;
    EditorUiState state;
    state.view = view;
    AnalysisReport& r = state.last_report;
    r.status = AnalysisStatus::Late;
    r.offset_ms = 0.42f;
    r.offset_confidence = 0.9f;
    r.fit.count = 4;
    r.fit.flip = true;
    r.delay_spread_ms = 0.9f;
    state.skipped_blocks = 123456;
    state.sidechain_seen = true;
    gui.frame([&] { layout(values, state); });
    const std::vector<ImRect> rects = card_rects(gui.draw_list());
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].GetWidth(), READOUTS_WIDTH + 30.0f);
    EXPECT_GT(rects[0].GetHeight(), MIDDLE_ROW_HEIGHT + 30.0f) << "the readouts are longer than the plots here";
    EXPECT_EQ(rects[1].Max.y, rects[0].Max.y) << "both cards of the row end on the same line";
    EXPECT_GT(rects[2].Min.y, rects[0].Max.y);
    // The readouts' texts, the meters' value texts included, stay inside their 250-point column.
    float text_right = 0.0f;
    for (const ImDrawVert& v : gui.draw_list().VtxBuffer)
      if (v.col == kit::TEXT && rects[0].Contains(v.pos)) text_right = std::max(text_right, v.pos.x);
    EXPECT_GT(text_right, rects[0].Max.x - 40.0f) << "the meters' values end near the column's edge";
    EXPECT_LE(text_right, rects[0].Max.x - 15.0f);
    // The help line: the last muted text of the frame, all of it above the window's bottom.
    const ImVector<ImDrawVert>& vtx = gui.draw_list().VtxBuffer;
    int last = vtx.Size - 1;
    while (last >= 0 && vtx[last].col != kit::TEXT_MUTED) --last;
    ASSERT_GE(last, 0);
    float top = 1e9f, bottom = 0.0f;
    for (int i = last; i >= 0 && vtx[i].col == kit::TEXT_MUTED; --i) {
      top = std::min(top, vtx[i].pos.y);
      bottom = std::max(bottom, vtx[i].pos.y);
    }
    EXPECT_GT(top, rects[2].Max.y) << "under the controls card";
    EXPECT_LE(bottom, 610.0f - EDGE_INSET_Y) << (view == kit::View::Main ? "Main" : "Advanced");
  }
}

// Cards, texts and lines keep the inset from all four edges of the window (the sides' lines may
// spread their half-point of anti-aliasing into it), at the minimum size with every panel filled
// and at larger sizes, in both views; only the backdrop reaches the edges.
TEST(Layout, NothingButTheBackdropTouchesTheWindowsEdges) {
  const struct {
    ImVec2 size;
    bool filled;
  } cases[] = {{{960, 610}, true}, {{960, 610}, false}, {{1040, 650}, true}, {{1600, 900}, false}};
  for (const auto& c : cases)
    for (kit::View view : {kit::View::Main, kit::View::Advanced}) {
      HeadlessGui gui(c.size);
      ControlValues values;
      EditorUiState state;
      state.view = view;
      if (c.filled) {
        AnalysisReport& r = state.last_report;
        r.status = AnalysisStatus::Late;
        r.offset_ms = 0.42f;
        r.offset_confidence = 0.9f;
        r.fit.count = 4;
        r.delay_spread_ms = 0.9f;
        state.skipped_blocks = 123456;
        state.sidechain_seen = true;
      }
      const ImRect box = drawn_box(gui, values, state);
      const std::string where = std::to_string(int(c.size.x)) + (view == kit::View::Main ? " Main" : " Advanced");
      EXPECT_GE(box.Min.x, EDGE_INSET_X - 1.0f) << where;
      EXPECT_GE(box.Min.y, EDGE_INSET_Y) << where;
      EXPECT_LE(box.Max.x, c.size.x - EDGE_INSET_X + 1.0f) << where;
      EXPECT_LE(box.Max.y, c.size.y - EDGE_INSET_Y) << where;
    }
}

}  // namespace
