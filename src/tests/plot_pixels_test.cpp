// Real pixels of the two plots: the editor rendered through OpenGL with a report of known bands
// and phase curves, each plot found by its WELL background and probed where its bars and curves
// must be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "kit/palette.h"
#include "panels/plot_frame.h"
#include "tools/render_editor.h"

using namespace tessel;

namespace {

struct Rgb {
  float r, g, b;
};

Rgb rgb_of(std::uint32_t rrggbbaa) {
  return {float((rrggbbaa >> 24) & 0xFF), float((rrggbbaa >> 16) & 0xFF), float((rrggbbaa >> 8) & 0xFF)};
}

Rgb rgb_of_imgui(ImU32 c) {
  return {float((c >> IM_COL32_R_SHIFT) & 0xFF), float((c >> IM_COL32_G_SHIFT) & 0xFF),
          float((c >> IM_COL32_B_SHIFT) & 0xFF)};
}

// A straight-alpha colour over an opaque one, as the renderer blends.
Rgb over(ImU32 src, Rgb dst) {
  const float a = float((src >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
  const Rgb s = rgb_of_imgui(src);
  return {s.r * a + dst.r * (1 - a), s.g * a + dst.g * (1 - a), s.b * a + dst.b * (1 - a)};
}

::testing::AssertionResult near(std::uint32_t got, Rgb want, float tolerance) {
  const Rgb g = rgb_of(got);
  if (std::abs(g.r - want.r) > tolerance || std::abs(g.g - want.g) > tolerance || std::abs(g.b - want.b) > tolerance)
    return ::testing::AssertionFailure() << "got (" << g.r << ", " << g.g << ", " << g.b << "), expected (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
  return ::testing::AssertionSuccess();
}

bool is_well(std::uint32_t px) { return near(px, rgb_of_imgui(kit::WELL), 1.0f); }

// A plot's rectangle in points: the WELL area whose top edge is the first WELL pixel at or below
// `from_y` in column `x` (pixels), walked out along a row and a column that carry nothing else.
ImRect find_plot(const tools::Image& img, float scale, int x, int from_y) {
  int top = from_y;
  while (top < img.height && !is_well(img.at(x, top))) ++top;
  // 3 points in: past the rounded corners (radius 2), before any text or line.
  const int in = static_cast<int>(3 * scale);
  const int row = top + in;
  int left = x, right = x;
  while (left > 0 && is_well(img.at(left - 1, row))) --left;
  while (right + 1 < img.width && is_well(img.at(right + 1, row))) ++right;
  int bottom = row;
  while (bottom + 1 < img.height && is_well(img.at(left + in, bottom + 1))) ++bottom;
  // The layout puts plots on whole points; anti-aliased edge pixels are not counted above.
  return ImRect(std::floor(left / scale), std::floor(top / scale), std::ceil((right + 1) / scale),
                std::ceil((bottom + 1) / scale));
}

struct Rendered {
  tools::Image image;
  std::string error;
  bool ok;
  Rendered(float scale, kit::View view, const AnalysisReport& report) {
    Editor editor(std::make_shared<PluginParams>(), nullptr, nullptr);
    editor.edit_ui_state([&](EditorUiState& s) { s.last_report = report; });
    tools::RenderRequest r;
    r.scale = scale;
    r.view = view;
    ok = tools::render_editor(editor, r, image, error);
  }
  std::uint32_t at(float scale, float x, float y) const {
    return image.at(static_cast<int>(x * scale), static_cast<int>(y * scale));
  }
};

const Rgb SHADED = over(BAND_SHADING, rgb_of_imgui(kit::WELL));

TEST(PlotPixels, SumLevelBars) {
  AnalysisReport report;
  report.bands[4] = {-12.0f, -3.0f, 0.8f, true};
  report.bands[7] = {-18.0f, -6.0f, 0.1f, true};  // loose
  const float s = 1.0f;
  Rendered r(s, kit::View::Main, report);
  ASSERT_TRUE(r.ok) << r.error;
  const ImRect plot = find_plot(r.image, s, static_cast<int>(700 * s), 0);
  ASSERT_NEAR(plot.GetHeight(), 318.0f, 0.5f);
  ASSERT_GT(plot.GetWidth(), 600.0f);
  // The plot area and a dB's height in it.
  const ImRect a(plot.Min.x + 34, plot.Min.y + 22, plot.Max.x - 10, plot.Max.y - 16);
  const float db = a.GetHeight() / 24.0f;
  auto band_x = [&](float u) { return a.Min.x + u * a.GetWidth(); };
  // Band 4 (the middle of its column): red down to -3 dB, the white line at -3 dB, pink to -12 dB,
  // then the shaded well.
  const float x4 = band_x(0.45f);
  EXPECT_TRUE(near(r.at(s, x4, a.Min.y + 1.5f * db), rgb_of_imgui(kit::LOSS), 2));
  EXPECT_TRUE(near(r.at(s, x4, a.Min.y + 3.0f * db), rgb_of_imgui(kit::TEXT), 2));
  EXPECT_TRUE(near(r.at(s, x4, a.Min.y + 8.0f * db), rgb_of_imgui(kit::ACCENT), 2));
  EXPECT_TRUE(near(r.at(s, x4, a.Min.y + 16.0f * db), SHADED, 2));
  // Band 7 is loose: the same bars dimmed over the shaded well.
  const float x7 = band_x(0.75f);
  const ImU32 dim_loss = from_premultiplied(60, 14, 18, 89);
  const ImU32 dim_won = from_premultiplied(89, 0, 34, 89);
  EXPECT_TRUE(near(r.at(s, x7, a.Min.y + 3.0f * db), over(dim_loss, SHADED), 3));
  // The won-back bar lies over the loss bar, which reaches down to the dry level.
  EXPECT_TRUE(near(r.at(s, x7, a.Min.y + 10.0f * db), over(dim_won, over(dim_loss, SHADED)), 3));
  // Band 0 is invalid and below the measured band: bare well.
  EXPECT_TRUE(is_well(r.at(s, band_x(0.05f), a.Min.y + 1.5f * db)));
}

TEST(PlotPixels, PhaseCurves) {
  AnalysisReport report;
  // Chain flat at 0°, "before" beyond +180° and "after" beyond -180° (drawn on the edges).
  for (PhasePoint& p : report.points) p = {200.0f, -250.0f, 0.0f, 1.0f, true};
  const float s = 2.0f;
  Rendered r(s, kit::View::Advanced, report);
  ASSERT_TRUE(r.ok) << r.error;
  const ImRect sum = find_plot(r.image, s, static_cast<int>(700 * s), 0);
  ASSERT_NEAR(sum.GetHeight(), 190.0f, 0.5f);
  const ImRect plot = find_plot(r.image, s, static_cast<int>(700 * s), static_cast<int>(sum.Max.y * s) + 1);
  ASSERT_NEAR(plot.GetHeight(), 124.0f, 0.5f);
  EXPECT_NEAR(plot.Min.y, sum.Max.y + 4.0f, 0.5f) << "4 points below the sum level display";
  const ImRect a(plot.Min.x + 34, plot.Min.y + 20, plot.Max.x - 10, plot.Max.y - 6);
  const float c = (a.Min.y + a.Max.y) * 0.5f, h = a.GetHeight() * 0.5f;
  const float x = a.Min.x + 0.5f * a.GetWidth();
  // Lines run through the pixel centres half a point below their coordinates.
  EXPECT_TRUE(near(r.at(s, x, c + 0.5f), rgb_of_imgui(kit::BLUE), 2));
  EXPECT_TRUE(near(r.at(s, x, a.Min.y + 0.5f), rgb_of_imgui(kit::TEXT_MUTED), 2));
  EXPECT_TRUE(near(r.at(s, x, a.Max.y + 0.5f), rgb_of_imgui(kit::ACCENT), 2));
  // Between the curves only the shaded well.
  EXPECT_TRUE(near(r.at(s, x, c - 0.25f * h), SHADED, 2));
  EXPECT_TRUE(near(r.at(s, x, c + 0.75f * h), SHADED, 2));
}

}  // namespace
