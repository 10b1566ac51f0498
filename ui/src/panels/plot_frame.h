// The frame both plots share: the plot's rectangle and clip, background, title, right-aligned
// legend, the logarithmic frequency axis (30 Hz to 12 kHz) with its grid, and the band shading.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstddef>
#include <span>

#include "core/report.h"

namespace tessel {

inline constexpr float PLOT_LOW_HZ = 30.0f;
inline constexpr float PLOT_LN_SPAN = 5.9914646f;  // ln(12000 / 30)
inline constexpr float PLOT_TEXT_SIZE = 10.0f;

// [any-thread] An 8-bit premultiplied colour as ImGui's straight-alpha colour, which blends to
// the same pixels. Fully transparent stays 0.
constexpr ImU32 from_premultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
  if (a == 0) return 0;
  auto ch = [a](unsigned c) { return c >= a ? 255u : (c * 255u + a / 2) / a; };
  return IM_COL32(ch(r), ch(g), ch(b), a);
}

// White at 5/255, premultiplied.
inline constexpr ImU32 BAND_SHADING = from_premultiplied(5, 5, 5, 5);

// [any-thread] Where f sits on the axis: ln(f / 30) / ln(400) clamped to 0..1; NaN stays NaN.
float frequency_fraction(float hz);

// Fixed places on the axis, worked out once: the report's phase points and band edges.
struct AxisTables {
  std::array<float, PHASE_POINTS> point_u;     // point i at 30 * 400^(i / 95) Hz
  std::array<float, REPORT_BANDS + 1> edge_u;  // band k from edge k to edge k + 1
  std::array<float, REPORT_BANDS + 1> edge_hz;
};
// [any-thread]
const AxisTables& axis_tables();

// The plot area's x for an axis fraction.
inline float axis_x(const ImRect& area, float u) { return area.Min.x + u * (area.Max.x - area.Min.x); }

// [main-thread] Allocates the plot's rectangle (the available width, `height` tall), which
// senses hover only (no keyboard stop), and clips all painting to it while it lives.
class PlotRect {
 public:
  PlotRect(const char* id, float height);
  ~PlotRect();
  PlotRect(const PlotRect&) = delete;
  PlotRect& operator=(const PlotRect&) = delete;
  const ImRect& rect() const { return rect_; }
  bool hovered() const { return hovered_; }
  ImDrawList& draw() const { return *draw_; }

 private:
  ImRect rect_;
  bool hovered_ = false;
  ImDrawList* draw_;
};

// [main-thread] Text in the default family at 10 points with its top-left at `pos`.
void plot_text(ImDrawList& draw, ImVec2 pos, ImU32 colour, const char* text);
// [main-thread] Laid-out size of plot_text's text.
ImVec2 plot_text_size(const char* text);

// [main-thread] R filled with WELL, corner radius 2.
void plot_background(ImDrawList& draw, const ImRect& r);
// [main-thread] The title at (R.min x + 8, R.min y + offset) in TEXT_MUTED.
void plot_title(ImDrawList& draw, const ImRect& r, float offset, const char* text);

enum class SwatchShape {
  Line,    // a 2-point line 10 points long, text tops at R.min y + 4
  Square,  // an 8-point square with corner radius 1, text tops at R.min y + 5
};
struct LegendEntry {
  const char* text;
  ImU32 colour;
};
// [main-thread] Entries from the right edge leftwards (the first entry rightmost), each its
// TEXT_MUTED text and to its left its swatch; 28 points from a swatch's text to the next text.
void plot_legend(ImDrawList& draw, const ImRect& r, SwatchShape shape, std::span<const LegendEntry> entries);

// [main-thread] The measured band from low to high over the plot area's height; nothing when the
// range is empty or not a number.
void band_shading(ImDrawList& draw, const ImRect& area, float low_hz, float high_hz);

// [main-thread] GRID lines at 50 Hz … 10 kHz over the plot area, labelled below it when asked.
void frequency_grid(ImDrawList& draw, const ImRect& area, bool labels);

// [main-thread] A label anchored at its left centre.
void left_centre_label(ImDrawList& draw, ImVec2 at, ImU32 colour, const char* text);

}  // namespace tessel
