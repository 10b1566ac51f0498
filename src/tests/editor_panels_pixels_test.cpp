// Real pixels of the panels: the editor of a plug-in instance with a report and held meters,
// rendered through OpenGL and read back, at scale 1 and 2. Where each control sits comes from the
// same layout drawn headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gl_driver_pin.h"
#include "kit/palette.h"
#include "tools/render_editor.h"
#include "ui/tests/panel_fixture.h"

using namespace tessel;
using tessel::testing::PanelFixture;

namespace {

std::uint32_t rgba_of(ImU32 c) {
  return (((c >> IM_COL32_R_SHIFT) & 0xFF) << 24) | (((c >> IM_COL32_G_SHIFT) & 0xFF) << 16) |
         (((c >> IM_COL32_B_SHIFT) & 0xFF) << 8) | 0xFF;
}

bool near(std::uint32_t got, ImU32 want, int tolerance = 2) {
  const std::uint32_t w = rgba_of(want);
  for (int shift : {24, 16, 8})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((w >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

void fill(EditorUiState& s, bool longest) {
  AnalysisReport& r = s.last_report;
  r.status = longest ? AnalysisStatus::Late : AnalysisStatus::Measuring;
  r.recovered_db = 6.9f;
  r.offset_ms = 0.42f;
  r.offset_confidence = 0.9f;
  r.fit.count = longest ? 4 : 1;
  r.fit.flip = true;
  r.delay_spread_ms = longest ? 0.9f : 0.5f;
  s.held_main_db = -30.0f;
  s.held_side_db = -15.0f;
  s.sidechain_seen = true;
  s.skipped_blocks = longest ? 12 : 0;
}

struct Render {
  tools::Image image;
  std::string error;
  bool ok = false;
  float scale;
  Render(EditorSize size, float s, bool longest) : scale(s) {
    Editor editor(std::make_shared<PluginParams>(), nullptr, nullptr);
    editor.edit_ui_state([&](EditorUiState& st) { fill(st, longest); });
    tools::RenderRequest r;
    r.size = size;
    r.scale = s;
    ok = tools::render_editor(editor, r, image, error);
  }
  std::uint32_t at(float x, float y) const {
    return image.at(static_cast<int>(x * scale), static_cast<int>(y * scale));
  }
  // Whether text is drawn in the rectangle: a pixel as bright as TEXT's glyph cores.
  bool has_text(const ImRect& rect) const {
    for (int y = static_cast<int>(rect.Min.y * scale); y < static_cast<int>(rect.Max.y * scale); ++y)
      for (int x = static_cast<int>(rect.Min.x * scale); x < static_cast<int>(rect.Max.x * scale); ++x) {
        const std::uint32_t c = image.at(x, y);
        if (((c >> 24) & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0) return true;
      }
    return false;
  }
  // The longest horizontal run of pixels near `colour` in logical rows y0 … y1, in points.
  float run(ImU32 colour, float x0, float x1, float y0, float y1) const {
    int best = 0;
    for (int y = static_cast<int>(y0 * scale); y < static_cast<int>(y1 * scale); ++y) {
      int n = 0;
      for (int x = static_cast<int>(x0 * scale); x < static_cast<int>(x1 * scale); ++x) {
        n = near(image.at(x, y), colour, 3) ? n + 1 : 0;
        best = std::max(best, n);
      }
    }
    return static_cast<float>(best) / scale;
  }
};

TEST(PanelPixels, SelectionMetersAndBypassAtScaleOneAndTwo) {
  PanelFixture layout;
  fill(layout.state, false);
  const ImRect follow = layout.rect_of("FOLLOW"), learn = layout.rect_of("LEARN"), listen = layout.rect_of("LAYER"),
               sum = layout.rect_of("SUM"), bypass = layout.rect_of("BYPASS");
  for (float scale : {1.0f, 2.0f}) {
    Render r({1040, 650}, scale, false);
    ASSERT_TRUE(r.ok) << r.error;
    // The selected MODE and LISTEN labels sit on the selection fill; the others do not.
    EXPECT_TRUE(near(r.at(follow.Min.x + 3, follow.Min.y + 3), kit::ACCENT_DIM)) << scale;
    EXPECT_TRUE(near(r.at(listen.Min.x + 3, listen.Min.y + 3), kit::ACCENT_DIM)) << scale;
    EXPECT_FALSE(near(r.at(learn.Min.x + 3, learn.Min.y + 3), kit::ACCENT_DIM)) << scale;
    EXPECT_FALSE(near(r.at(sum.Min.x + 3, sum.Min.y + 3), kit::ACCENT_DIM)) << scale;
    // BYPASS ends at the right edge of the central area and its text is drawn there.
    EXPECT_EQ(bypass.Max.x, 1040.0f - EDGE_INSET_X);
    EXPECT_TRUE(r.has_text(bypass)) << scale;
    // MAIN at −30 dB fills half its bar, SIDECHAIN at −15 dB three quarters of the same bar.
    const float main_fill = r.run(kit::TEXT_SOFT, 0, 280, 200, 340);
    const float side_fill = r.run(kit::ACCENT, 0, 280, 200, 340);
    EXPECT_GT(main_fill, 40.0f) << scale;
    EXPECT_NEAR(side_fill / main_fill, 1.5f, 0.05f) << main_fill << " " << side_fill << " at " << scale;
  }
}

// Every panel filled with its longest content at the 960 × 610 minimum: the help line is drawn
// whole above the window's bottom edge.
TEST(PanelPixels, TheHelpLineStaysInsideTheMinimumWindow) {
  for (float scale : {1.0f, 2.0f}) {
    Render r({960, 610}, scale, true);
    ASSERT_TRUE(r.ok) << r.error;
    float lowest = 0.0f;
    for (int y = 0; y < r.image.height; ++y)
      for (int x = 0; x < r.image.width / 2; ++x)
        if (near(r.image.at(x, y), kit::TEXT_MUTED, 6)) lowest = static_cast<float>(y) / scale;
    EXPECT_GT(lowest, 580.0f) << "the help line is the lowest muted text, at " << scale;
    EXPECT_LT(lowest, 610.0f - EDGE_INSET_Y) << scale;
  }
}

// Along all four edges of the window only the backdrop shows (its colours lie between PANEL and
// PANEL_TOP): no card border, text or highlight reaches into the 7 points at the sides or the
// 2 points at the top and bottom, at the minimum size with every panel at its longest too. The
// resize mark in the bottom-right corner is the window's own.
TEST(PanelPixels, OnlyTheBackdropTouchesTheWindowsEdges) {
  const struct {
    EditorSize size;
    float scale;
    bool longest;
  } cases[] = {{{1040, 650}, 1.0f, false}, {{960, 610}, 1.0f, true}, {{960, 610}, 2.0f, true}};
  for (const auto& c : cases) {
    Render r(c.size, c.scale, c.longest);
    ASSERT_TRUE(r.ok) << r.error;
    const int w = r.image.width, h = r.image.height;
    const auto px = [&](float points) { return static_cast<int>(points * c.scale); };
    int outside = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool edge = x < px(7) || x >= w - px(7) || y < px(2) || y >= h - px(2);
        if (!edge || (x >= w - px(24) && y >= h - px(24))) continue;
        const std::uint32_t p = r.image.at(x, y);
        const int cr = static_cast<int>(p >> 24), cg = static_cast<int>((p >> 16) & 0xFF),
                  cb = static_cast<int>((p >> 8) & 0xFF);
        // PANEL #0E0F11 to PANEL_TOP #141518, with a little rounding either way.
        if (cr < 0x0C || cr > 0x16 || cg < 0x0D || cg > 0x17 || cb < 0x0F || cb > 0x1A)
          if (outside++ < 5) ADD_FAILURE() << "#" << std::hex << p << std::dec << " at " << x << "," << y;
      }
    EXPECT_EQ(outside, 0) << c.size.width << " x " << c.size.height << " at scale " << c.scale;
  }
}

}  // namespace
