// Look, fonts, painters, the level meter and the view selector.
#include <gtest/gtest.h>

#include <cmath>

#include "common/ui/tests/support/headless_gui.h"
#include "kit/baked_fonts.h"
#include "kit/caption.h"
#include "kit/fonts.h"
#include "kit/level_meter.h"
#include "kit/paint.h"
#include "kit/palette.h"
#include "kit/theme.h"
#include "kit/view_selector.h"

using namespace tessel;
using namespace tessel::kit;
using tessel::testing::HeadlessGui;

namespace {

TEST(Look, StyleCarriesThePalette) {
  HeadlessGui gui;
  const ImGuiStyle& s = ImGui::GetStyle();
  auto col = [&](ImGuiCol c) { return ImGui::ColorConvertFloat4ToU32(s.Colors[c]); };
  EXPECT_EQ(col(ImGuiCol_Text), TEXT);
  EXPECT_EQ(col(ImGuiCol_WindowBg), SURFACE);
  EXPECT_EQ(col(ImGuiCol_PopupBg), SURFACE);
  EXPECT_EQ(col(ImGuiCol_Border), LINE);
  EXPECT_EQ(col(ImGuiCol_FrameBg), SURFACE_RAISED);
  EXPECT_EQ(col(ImGuiCol_FrameBgHovered), SURFACE_HOVER);
  EXPECT_EQ(col(ImGuiCol_FrameBgActive), ACCENT_DEEP);
  EXPECT_EQ(col(ImGuiCol_Header), ACCENT_DIM);
  EXPECT_EQ(col(ImGuiCol_TextSelectedBg), ACCENT_DIM);
  EXPECT_EQ(s.ItemSpacing.x, 10.0f);
  EXPECT_EQ(s.ItemSpacing.y, 8.0f);
  EXPECT_EQ(s.FramePadding.x, 12.0f);
  EXPECT_EQ(s.FramePadding.y, 6.0f);
  EXPECT_EQ(s.WindowRounding, 6.0f);
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);

  const StateLook hovered = state_look(WidgetState::Hovered);
  EXPECT_EQ(hovered.border, BORDER_HOVER);
  EXPECT_EQ(hovered.expansion, 1.0f);
  EXPECT_EQ(hovered.foreground_width, 1.5f);
  const StateLook pressed = state_look(WidgetState::Pressed);
  EXPECT_EQ(pressed.fill, ACCENT_DEEP);
  EXPECT_EQ(pressed.border, ACCENT);
  EXPECT_EQ(state_look(WidgetState::Idle).expansion, 0.0f);
}

TEST(Fonts, EmbeddedFacesCoverTheEditorsSignsAndNeverDrawABox) {
  HeadlessGui gui;
  const char32_t signs[] = {U'\u2212', U'\u221E', U'\u2014', U'\u2013', U'\u2026', U'\u00B0', U'A', U'z'};
  for (Family f : {Family::Proportional, Family::Medium}) {
    for (float size : {9.0f, 11.0f, 12.0f, 14.0f, 16.0f, 26.0f}) {
      ImFont* font = kit::font(f, size).font;
      ASSERT_NE(font, nullptr);
      EXPECT_NE(std::string(font->ConfigData->Name).find(f == Family::Medium ? "medium" : "regular"),
                std::string::npos);
      for (char32_t c : signs) EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << int(c);
      // A codepoint outside the faces draws the replacement sign.
      EXPECT_EQ(font->FallbackChar, 0xFFFD);
      EXPECT_EQ(font->FindGlyph(0x4E2D), font->FindGlyph(0xFFFD));
    }
  }
  // Text that names no family is Roboto Condensed Regular at the Body size.
  ImFont* body = ImGui::GetIO().FontDefault;
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body, font(Family::Proportional, BODY_SIZE).font);
  // A size between two baked sizes uses the larger, scaled down.
  const FontChoice c = font(Family::Proportional, 15.0f);
  EXPECT_EQ(c.font, font(Family::Proportional, 16.0f).font);
  EXPECT_FLOAT_EQ(c.scale, 15.0f / 16.0f);
}

// A glyph Roboto Condensed lacks draws from the fallback face; the monospace style is DejaVu Sans
// Mono with equal advances, at the 13 and 14 points the readouts and the SECTIONS count use.
TEST(Fonts, FallbackGlyphsAndMonospace) {
  for (float scale : {1.0f, 2.0f}) {
    HeadlessGui gui(ImVec2(1040, 650), scale);
    for (const BakedFont& baked : BAKED_FONTS)
      if (baked.family != Family::Monospace && baked.size <= 18.0f) {
        ImFont* font = kit::font(baked.family, baked.size).font;
        for (char32_t c : {U'\u03BB', U'\u03A9', U'\u2192'}) {
          const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
          ASSERT_NE(g, nullptr) << int(c);
          EXPECT_GT(g->X1 - g->X0, 0.0f) << "a drawn glyph, not the replacement sign";
        }
      }
    for (float size : {13.0f, 14.0f}) {
      const FontChoice mono = kit::font(Family::Monospace, size);
      ASSERT_NE(mono.font, nullptr);
      EXPECT_EQ(mono.scale, 1.0f) << "baked at its own size";
      EXPECT_NE(std::string(mono.font->ConfigData->Name).find("mono"), std::string::npos);
      EXPECT_EQ(mono.font->FontSize, size * scale);
      EXPECT_EQ(text_size(Family::Monospace, size, "  1.0 kHz").x, text_size(Family::Monospace, size, "999999999").x);
    }
  }
}

// Every opening bakes the atlas on the host's GUI thread: only the table's faces and sizes are
// rasterised, at the window's pixel size.
TEST(Fonts, TheAtlasHoldsOnlyTheBakedTable) {
  for (float ppp : {1.0f, 2.0f}) {
    HeadlessGui gui;
    install_look(ppp);
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    const int n = static_cast<int>(std::size(BAKED_FONTS));
    ASSERT_EQ(atlas.Fonts.Size, n) << ppp;
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(atlas.Fonts[i]->ConfigData->SizePixels, BAKED_FONTS[i].size * ppp);
    std::printf("atlas at %.0fx: %d x %d\n", static_cast<double>(ppp), atlas.TexWidth, atlas.TexHeight);
    // At most half the atlas of every face at every size (1024 x 2048 at 1x).
    EXPECT_LE(static_cast<long>(atlas.TexWidth) * atlas.TexHeight, 1024L * 1024 * static_cast<long>(ppp * ppp)) << ppp;
  }
}

// The atlas is baked once per scale and shared: a second opening gets the same atlas with the same
// pixels (no new bake), its own context draws with it, and it stays sound when the contexts that
// share it close in either order.
TEST(Fonts, SharedAtlasIsBakedOncePerScaleAndOutlivesItsContexts) {
  const auto one = shared_font_atlas(1.0f);
  ASSERT_TRUE(one->IsBuilt());
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  one->GetTexDataAsAlpha8(&pixels, &w, &h);
  EXPECT_EQ(shared_font_atlas(1.0f), one);
  EXPECT_NE(shared_font_atlas(2.0f), one);
  for (bool first_closes_first : {true, false}) {
    ImGuiContext* saved = ImGui::GetCurrentContext();
    ImGuiContext* a = ImGui::CreateContext(shared_font_atlas(1.0f).get());
    ImGuiContext* b = ImGui::CreateContext(shared_font_atlas(1.0f).get());
    for (ImGuiContext* ctx : {a, b}) {
      ImGui::SetCurrentContext(ctx);
      install_look(1.0f);
      EXPECT_EQ(ImGui::GetIO().Fonts, one.get());
      ASSERT_NE(font(Family::Medium, HEADING_SIZE).font, nullptr);
      EXPECT_EQ(ImGui::GetIO().FontDefault, font(Family::Proportional, BODY_SIZE).font);
    }
    ImGui::DestroyContext(first_closes_first ? a : b);
    ImGui::SetCurrentContext(first_closes_first ? b : a);
    EXPECT_GT(text_size(Family::Proportional, BODY_SIZE, "SIDECHAIN").x, 0.0f);
    ImGui::DestroyContext(first_closes_first ? b : a);
    ImGui::SetCurrentContext(saved);
  }
  // Neither opening nor install_look baked again: the same fonts and the same pixels.
  unsigned char* after = nullptr;
  one->GetTexDataAsAlpha8(&after, &w, &h);
  EXPECT_EQ(after, pixels);
  EXPECT_EQ(one->Fonts.Size, static_cast<int>(std::size(BAKED_FONTS)));
}

TEST(Fonts, TextSizeFollowsTheRequestedSize) {
  HeadlessGui gui;
  const float w12 = text_size(Family::Proportional, 12.0f, "SIDECHAIN").x;
  const float w24 = text_size(Family::Proportional, 24.0f, "SIDECHAIN").x;
  EXPECT_NEAR(w24 / w12, 2.0f, 0.02f);
  EXPECT_GT(text_size(Family::Medium, 12.0f, "SIDECHAIN").x, w12) << "medium is the wider face";
}

TEST(Paint, VerticalGradientIsFourCornersAndTwoTriangles) {
  HeadlessGui gui;
  gui.frame([] { vertical_gradient(*ImGui::GetWindowDrawList(), ImVec2(10, 20), ImVec2(110, 70), PANEL_TOP, PANEL); });
  const ImDrawList& dl = gui.draw_list();
  ASSERT_GE(dl.VtxBuffer.Size, 4);
  const ImDrawVert* v = &dl.VtxBuffer[dl.VtxBuffer.Size - 4];
  const ImVec2 corners[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
  const ImU32 colours[4] = {PANEL_TOP, PANEL_TOP, PANEL, PANEL};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].pos.x, corners[i].x);
    EXPECT_EQ(v[i].pos.y, corners[i].y);
    EXPECT_EQ(v[i].col, colours[i]);
  }
  const ImDrawIdx* idx = &dl.IdxBuffer[dl.IdxBuffer.Size - 6];
  const ImDrawIdx base = idx[0];
  const int expected[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i] - base, expected[i]);
}

TEST(Paint, DiscColourRoundsEachChannel) {
  // #4E525A to #1C1E22 at the middle: (78 + 28) / 2 = 53, (82 + 30) / 2 = 56, (90 + 34) / 2 = 62.
  EXPECT_EQ(disc_colour(BORDER_HOVER, rgba(0x1C1E22FF), 0.5f), rgba(0x35383EFF));
  EXPECT_EQ(disc_colour(rgba(0x000000FF), rgba(0x030303FF), 0.5f), rgba(0x020202FF)) << "1.5 rounds away from zero";
  EXPECT_EQ(disc_colour(BORDER_HOVER, PANEL, 0.0f), BORDER_HOVER);
  EXPECT_EQ(disc_colour(BORDER_HOVER, PANEL, 1.0f), PANEL);
}

TEST(LevelMeter, TextAndFill) {
  struct Case {
    float db;
    const char* text;
    float fraction;
  };
  for (const Case& c : {Case{-60.0f, "\xE2\x88\x92\xE2\x88\x9E", 0.0f}, Case{-120.0f, "\xE2\x88\x92\xE2\x88\x9E", 0.0f},
                        Case{-30.0f, "-30.0 dB", 0.5f}, Case{3.0f, "3.0 dB", 1.0f},
                        Case{-12.34f, "-12.3 dB", 0.7943333f}, Case{NAN, "\xE2\x88\x92\xE2\x88\x9E", 0.0f}}) {
    EXPECT_EQ(level_text(c.db), c.text) << c.db;
    EXPECT_NEAR(level_fraction(c.db), c.fraction, 1e-6f) << c.db;
  }
}

// The right edge of the vertices in `colour` (the filled part of the bar).
float right_edge(const ImDrawList& dl, ImU32 colour) {
  float x = -1.0f;
  for (const ImDrawVert& v : dl.VtxBuffer)
    if (v.col == colour) x = std::max(x, v.pos.x);
  return x;
}

TEST(LevelMeter, BarFillWidths) {
  HeadlessGui gui;
  // Name cell 70 and spacing 10 put the bar at x = 80; with 150 points the bar ends at 230.
  for (float db : {-30.0f, 3.0f, -60.0f}) {
    gui.frame([&] { level_meter("MAIN", db, LOSS, 150.0f); });
    const float expected = 80.0f + 150.0f * level_fraction(db);
    if (db <= -60.0f)
      EXPECT_LT(right_edge(gui.draw_list(), LOSS), 0.0f) << "empty bar";
    else
      EXPECT_NEAR(right_edge(gui.draw_list(), LOSS), expected, 0.6f) << db;
    EXPECT_NEAR(right_edge(gui.draw_list(), WELL), 230.0f, 0.6f);
  }
}

TEST(ViewSelector, ClickSwitchesTheViewAndTheSelectionFollows) {
  HeadlessGui gui;
  View view = View::Main;
  auto body = [&] { view_selector(view); };
  const float main_w = text_size(Family::Proportional, 12.0f, "MAIN").x + 24.0f;
  const ImVec2 on_advanced(main_w + 10.0f + 20.0f, 10.0f);
  const ImVec2 on_main(main_w * 0.5f, 10.0f);
  auto selection_x = [&] {
    float x = -1;
    for (const ImDrawVert& v : gui.draw_list().VtxBuffer)
      if (v.col == ACCENT_DIM) x = std::max(x, v.pos.x);
    return x;
  };
  gui.frame(body);
  EXPECT_LT(selection_x(), main_w + 1.0f) << "MAIN drawn selected";
  gui.move(on_advanced);
  gui.frame(body);
  gui.press();
  gui.frame(body);
  gui.release();
  gui.frame(body);
  EXPECT_EQ(view, View::Advanced);
  gui.move(ImVec2(500, 300));
  gui.frame(body);
  EXPECT_GT(selection_x(), main_w + 10.0f) << "ADVANCED drawn selected";
  // Pressing MAIN shows the pressed look with its accent border before the click lands.
  gui.move(on_main);
  gui.frame(body);
  gui.press();
  gui.frame(body);
  bool accent_border = false;
  for (const ImDrawVert& v : gui.draw_list().VtxBuffer) accent_border |= v.col == ACCENT && v.pos.x < main_w + 2.0f;
  EXPECT_TRUE(accent_border);
  gui.release();
  gui.frame(body);
  EXPECT_EQ(view, View::Main);
}

TEST(ViewSelector, HoverShowsTheHelpTextInATooltip) {
  HeadlessGui gui;
  View view = View::Main;
  gui.move(ImVec2(10, 10));
  bool shown = false;
  for (int i = 0; i < 60 && !shown; ++i) {
    gui.frame([&] { view_selector(view); });
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      shown |= w->Active && (w->Flags & ImGuiWindowFlags_Tooltip);
  }
  EXPECT_TRUE(shown);
}

}  // namespace
