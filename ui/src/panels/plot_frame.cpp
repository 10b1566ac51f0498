#include "plot_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/fonts.h"
#include "kit/palette.h"

namespace tessel {

namespace {

constexpr float GRID_HZ[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr const char* GRID_LABELS[] = {"50", "100", "200", "500", "1k", "2k", "5k", "10k"};

AxisTables make_axis_tables() {
  AxisTables t{};
  for (std::size_t i = 0; i < PHASE_POINTS; ++i) {
    const float hz = PLOT_LOW_HZ * std::pow(400.0f, static_cast<float>(i) / 95.0f);
    t.point_u[i] = frequency_fraction(hz);
  }
  for (std::size_t k = 0; k <= REPORT_BANDS; ++k) {
    t.edge_hz[k] = PLOT_LOW_HZ * std::pow(400.0f, static_cast<float>(k) / static_cast<float>(REPORT_BANDS));
    t.edge_u[k] = frequency_fraction(t.edge_hz[k]);
  }
  return t;
}

}  // namespace

float frequency_fraction(float hz) {
  const float u = std::log(hz / PLOT_LOW_HZ) / PLOT_LN_SPAN;
  if (std::isnan(u)) return u;
  return std::clamp(u, 0.0f, 1.0f);
}

namespace {

// Made when the library loads, not in a function-local static: the guard of one, reached on the
// host's thread, would leave a thread record of the Windows runtime behind at every unload.
const AxisTables g_axis_tables = make_axis_tables();

}  // namespace

const AxisTables& axis_tables() { return g_axis_tables; }

PlotRect::PlotRect(const char* id, float height) : draw_(ImGui::GetWindowDrawList()) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 size(ImGui::GetContentRegionAvail().x, height);
  rect_ = ImRect(min, ImVec2(min.x + size.x, min.y + size.y));
  ImGui::ItemSize(size);
  const ImGuiID item = ImGui::GetID(id);
  // An item with an id, so that the toolkit's hover timer runs for the tooltip; it only shows,
  // so Tab and the arrow keys pass over it.
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus | ImGuiItemFlags_NoTabStop, true);
  if (ImGui::ItemAdd(rect_, item)) hovered_ = ImGui::ItemHoverable(rect_, item);
  ImGui::PopItemFlag();
  draw_->PushClipRect(rect_.Min, rect_.Max, true);
}

PlotRect::~PlotRect() { draw_->PopClipRect(); }

void plot_text(ImDrawList& draw, ImVec2 pos, ImU32 colour, const char* text) {
  const kit::FontChoice f = kit::font(kit::Family::Proportional, PLOT_TEXT_SIZE);
  draw.AddText(f.font, PLOT_TEXT_SIZE, pos, colour, text);
}

ImVec2 plot_text_size(const char* text) { return kit::text_size(kit::Family::Proportional, PLOT_TEXT_SIZE, text); }

void plot_background(ImDrawList& draw, const ImRect& r) { draw.AddRectFilled(r.Min, r.Max, kit::WELL, 2.0f); }

void plot_title(ImDrawList& draw, const ImRect& r, float offset, const char* text) {
  plot_text(draw, ImVec2(r.Min.x + 8.0f, r.Min.y + offset), kit::TEXT_MUTED, text);
}

void plot_legend(ImDrawList& draw, const ImRect& r, SwatchShape shape, std::span<const LegendEntry> entries) {
  const float top = r.Min.y + (shape == SwatchShape::Line ? 4.0f : 5.0f);
  float right = r.Max.x - 10.0f;
  for (const LegendEntry& e : entries) {
    const float t = right - plot_text_size(e.text).x;
    plot_text(draw, ImVec2(t, top), kit::TEXT_MUTED, e.text);
    if (shape == SwatchShape::Line)
      draw.AddLine(ImVec2(t - 16.0f, r.Min.y + 10.0f), ImVec2(t - 6.0f, r.Min.y + 10.0f), e.colour, 2.0f);
    else
      draw.AddRectFilled(ImVec2(t - 14.0f, r.Min.y + 7.0f), ImVec2(t - 6.0f, r.Min.y + 15.0f), e.colour, 1.0f);
    right = t - 28.0f;
  }
}

void band_shading(ImDrawList& draw, const ImRect& area, float low_hz, float high_hz) {
  const float u0 = frequency_fraction(low_hz);
  const float u1 = frequency_fraction(high_hz);
  // A reversed or unknown range has no band to show (and an inverted rectangle would paint).
  if (!(u1 > u0)) return;
  draw.AddRectFilled(ImVec2(axis_x(area, u0), area.Min.y), ImVec2(axis_x(area, u1), area.Max.y), BAND_SHADING);
}

void frequency_grid(ImDrawList& draw, const ImRect& area, bool labels) {
  for (std::size_t i = 0; i < std::size(GRID_HZ); ++i) {
    const float x = axis_x(area, frequency_fraction(GRID_HZ[i]));
    draw.AddLine(ImVec2(x, area.Min.y), ImVec2(x, area.Max.y), kit::GRID, 1.0f);
    if (!labels) continue;
    const float w = plot_text_size(GRID_LABELS[i]).x;
    plot_text(draw, ImVec2(x - w * 0.5f, area.Max.y + 3.0f), kit::TRACK, GRID_LABELS[i]);
  }
}

void left_centre_label(ImDrawList& draw, ImVec2 at, ImU32 colour, const char* text) {
  plot_text(draw, ImVec2(at.x, at.y - plot_text_size(text).y * 0.5f), colour, text);
}

}  // namespace tessel
