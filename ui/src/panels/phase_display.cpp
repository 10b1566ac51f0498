/*
 * Paints the phase plot in layers on one draw list: background, title and legend, then the band,
 * the grids and the curves, each over what came before. The curves share one routine and differ
 * only by their Curve entry, which names the PhasePoint member to read. PlotRect clips the
 * painting until phase_display returns.
 */
#include "phase_display.h"

#include <algorithm>
#include <cmath>

#include "kit/palette.h"
#include "plot_frame.h"

namespace tessel {

namespace {

constexpr float PHASE_GRID_DEG[] = {-180, -90, 0, 90, 180};

struct Curve {
  float PhasePoint::*value;
  float width;
  ImU32 colour;
  bool weighted;  // faded by the point's coherence
};

// Painted in this order, later curves over earlier ones.
constexpr Curve CURVES[] = {
    {&PhasePoint::chain_deg, 1.5f, kit::BLUE, false},
    {&PhasePoint::before_deg, 1.5f, kit::TEXT_MUTED, true},
    {&PhasePoint::after_deg, 2.0f, kit::ACCENT, true},
};

// Adding 0.5 before the cast rounds to nearest, and the clamp keeps the result within a byte.
unsigned premultiply(unsigned c, float a) {
  const float v = std::clamp(static_cast<float>(c) * a + 0.5f, 0.0f, 255.0f);
  return static_cast<unsigned>(v);
}

void phase_grid(ImDrawList& draw, const ImRect& r, const ImRect& a) {
  const float c = (a.Min.y + a.Max.y) * 0.5f;
  const float h = (a.Max.y - a.Min.y) * 0.5f;
  for (float deg : PHASE_GRID_DEG) {
    // Screen y grows downwards, so the degrees are subtracted: 90 lands halfway between the centre
    // and the top.
    const float y = c - deg / 180.0f * h;
    const bool zero = deg == 0.0f;
    draw.AddLine(ImVec2(a.Min.x, y), ImVec2(a.Max.x, y), zero ? kit::LINE : kit::GRID, 1.0f);
    // The lines at ±180 lie on the area's edges and go unlabelled.
    if (std::fabs(deg) >= 180.0f) continue;
    const char* label = deg < 0 ? "-90\xC2\xB0" : (zero ? "0\xC2\xB0" : "90\xC2\xB0");
    left_centre_label(draw, ImVec2(r.Min.x + 6.0f, y), zero ? kit::TEXT_MUTED : kit::TRACK, label);
  }
}

// Segments join neighbouring valid points; an invalid point, a jump of 180° or more (a phase
// wrap) or a value that is not a number leaves a gap instead of a line across the plot.
void curve(ImDrawList& draw, const ImRect& a, const AnalysisReport& report, const Curve& style) {
  const AxisTables& axis = axis_tables();
  const float c = (a.Min.y + a.Max.y) * 0.5f;
  const float h = (a.Max.y - a.Min.y) * 0.5f;
  bool have_prev = false;
  float prev_v = 0.0f;
  ImVec2 prev_pos;
  for (std::size_t i = 0; i < PHASE_POINTS; ++i) {
    const PhasePoint& p = report.points[i];
    if (!p.valid) {
      have_prev = false;
      continue;
    }
    const float v = p.*style.value;
    const ImVec2 pos(axis_x(a, axis.point_u[i]), c - std::clamp(v / 180.0f, -1.0f, 1.0f) * h);
    // From 170 to -170 the difference is 340, so no line is drawn, yet the new point still becomes
    // the start of the next segment. A NaN fails this comparison both as the current and as the
    // previous value.
    if (have_prev && std::fabs(v - prev_v) < 180.0f) {
      const ImU32 colour = style.weighted ? faded(style.colour, p.coherence) : style.colour;
      draw.AddLine(prev_pos, pos, colour, style.width);
    }
    have_prev = true;
    prev_v = v;
    prev_pos = pos;
  }
}

}  // namespace

ImU32 faded(ImU32 colour, float weight) {
  // Coherence lies in 0..1; anything else from outside is held to that range.
  const float w = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
  const float a = 0.75f * w + 0.25f;
  const unsigned alpha = premultiply((colour >> IM_COL32_A_SHIFT) & 0xFF, a);
  if (alpha == 0) return 0;
  // Divides the alpha back out, since ImGui blends straight colours. In an opaque colour, a
  // channel of 200 at weight 0 becomes 50 with alpha 64, which gives 199. Where p reaches alpha,
  // 255 caps the result.
  auto straight = [&](int shift) {
    const unsigned p = premultiply((colour >> shift) & 0xFF, a);
    return p >= alpha ? 255u : (p * 255u + alpha / 2) / alpha;
  };
  return IM_COL32(straight(IM_COL32_R_SHIFT), straight(IM_COL32_G_SHIFT), straight(IM_COL32_B_SHIFT), alpha);
}

void phase_display(const AnalysisReport& report, float height) {
  const PlotRect plot("##phase", height);
  ImDrawList& draw = plot.draw();
  const ImRect& r = plot.rect();
  plot_background(draw, r);
  plot_title(draw, r, 4.0f, "PHASE AGAINST THE SIDECHAIN LAYER");
  static constexpr LegendEntry LEGEND[] = {
      {"Tessel's chain", kit::BLUE},
      {"after", kit::ACCENT},
      {"before", kit::TRACK},
  };
  plot_legend(draw, r, SwatchShape::Line, LEGEND);
  // The left margin leaves room for the degree labels, the top one for the title and legend.
  const ImRect a(r.Min.x + 34.0f, r.Min.y + 20.0f, r.Max.x - 10.0f, r.Max.y - 6.0f);
  band_shading(draw, a, report.band_low_hz, report.band_high_hz);
  phase_grid(draw, r, a);
  frequency_grid(draw, a, false);
  for (const Curve& style : CURVES) curve(draw, a, report, style);
}

}  // namespace tessel
