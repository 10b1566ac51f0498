#include "sum_level_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frequency_text.h"
#include "kit/palette.h"
#include "kit/state_frame.h"
#include "plot_frame.h"

namespace tessel {

namespace {

constexpr float FLOOR_DB = -24.0f;
constexpr float LEVEL_GRID_DB[] = {0, -6, -12, -18, -24};
constexpr const char* LEVEL_LABELS[] = {"0", "-6", "-12", "-18", "-24"};

// The bars' colours in a loose band, premultiplied.
constexpr ImU32 DIM_LOSS = from_premultiplied(60, 14, 18, 89);
constexpr ImU32 DIM_WON_BACK = from_premultiplied(89, 0, 34, 89);

// How far down the plot a level reaches: 0 at 0 dB, 1 at -24 dB and below. NaN stays NaN.
float depth(float db) {
  const float d = db / FLOOR_DB;
  return std::isnan(d) ? d : std::clamp(d, 0.0f, 1.0f);
}

void level_grid(ImDrawList& draw, const ImRect& r, const ImRect& a) {
  for (std::size_t i = 0; i < std::size(LEVEL_GRID_DB); ++i) {
    const float y = a.Min.y + depth(LEVEL_GRID_DB[i]) * a.GetHeight();
    const bool zero = i == 0;
    draw.AddLine(ImVec2(a.Min.x, y), ImVec2(a.Max.x, y), zero ? kit::LINE : kit::GRID, 1.0f);
    left_centre_label(draw, ImVec2(r.Min.x + 6.0f, y), zero ? kit::TEXT_MUTED : kit::TRACK, LEVEL_LABELS[i]);
  }
}

bool is_loose(const BandLevel& band) { return band.coherence < LOOSE_COHERENCE; }  // NaN: not loose

// One band's bars. A level that is not a number draws nothing of its own: an unknown dry level
// leaves the 1-point loss bar and no won-back bar, an unknown level with Tessel no white line.
void band_bars(ImDrawList& draw, const ImRect& a, std::size_t k, const BandLevel& band) {
  const AxisTables& axis = axis_tables();
  const float x0 = axis_x(a, axis.edge_u[k]) + 2.0f;
  const float x1 = axis_x(a, axis.edge_u[k + 1]) - 2.0f;
  if (!(x1 > x0)) return;
  const float h = a.GetHeight();
  // The level with Tessel is never drawn below the dry level: where the chain makes the sum
  // worse, the bar shows the dry loss and the white line sits at the dry level.
  const float with_db = std::isnan(band.dry_db) ? band.aligned_db : std::max(band.dry_db, band.aligned_db);
  const float y_dry = a.Min.y + depth(band.dry_db) * h;
  const float y_with = a.Min.y + depth(with_db) * h;
  const bool loose = is_loose(band);

  const float loss_bottom = std::isnan(y_dry) ? a.Min.y + 1.0f : std::max(y_dry, a.Min.y + 1.0f);
  draw.AddRectFilled(ImVec2(x0, a.Min.y), ImVec2(x1, loss_bottom), loose ? DIM_LOSS : kit::LOSS, 1.0f);

  const ImU32 won_colour = loose ? DIM_WON_BACK : kit::ACCENT;
  if (y_with > a.Min.y + 0.5f) {
    if (y_dry > y_with) draw.AddRectFilled(ImVec2(x0, y_with), ImVec2(x1, y_dry), won_colour);
  } else if (y_dry > a.Min.y + 0.5f) {
    // Within half a point of a perfect sum: the whole loss is won back.
    draw.AddRectFilled(ImVec2(x0, a.Min.y), ImVec2(x1, y_dry), won_colour, 1.0f);
  }

  if (!std::isnan(y_with)) draw.AddLine(ImVec2(x0, y_with), ImVec2(x1, y_with), kit::TEXT, 1.5f);

  if (!loose) return;
  for (float x = x0; x < x1; x += 5.0f)
    draw.AddLine(ImVec2(x, a.Max.y), ImVec2(std::min(x + 8.0f, x1), a.Max.y - 8.0f), kit::TRACK, 1.0f);
  const char* word = "loose";
  const ImVec2 size = plot_text_size(word);
  plot_text(draw, ImVec2((x0 + x1) * 0.5f - size.x * 0.5f, a.Max.y - 12.0f - size.y), kit::TRACK, word);
}

// "-12.0 dB", or an em dash for a level that is not a number.
void level_text(char* out, std::size_t size, float db) {
  if (std::isnan(db)) {
    std::snprintf(out, size, "\xE2\x80\x94");
    return;
  }
  // A level that rounds to zero reads 0.0, not -0.0.
  const double tenths = std::round(static_cast<double>(db) * 10.0) / 10.0;
  std::snprintf(out, size, "%.1f dB", tenths == 0.0 ? 0.0 : tenths);
}

// The band under the pointer, in the tooltip once the pointer has rested on the plot.
void hovered_band_tooltip(const ImRect& a, const AnalysisReport& report) {
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (mouse.y < a.Min.y || mouse.y > a.Max.y || mouse.x < a.Min.x || mouse.x >= a.Max.x) return;
  const AxisTables& axis = axis_tables();
  std::size_t k = 0;
  while (k + 1 < REPORT_BANDS && mouse.x >= axis_x(a, axis.edge_u[k + 1])) ++k;
  kit::hover_text(band_tooltip(report, k).c_str());
}

}  // namespace

std::string band_tooltip(const AnalysisReport& report, std::size_t k) {
  if (k >= REPORT_BANDS) return {};
  const AxisTables& axis = axis_tables();
  const BandLevel& band = report.bands[k];
  const std::string low = editor_frequency_text(axis.edge_hz[k]);
  const std::string high = editor_frequency_text(axis.edge_hz[k + 1]);
  char dry[24], with[24], text[256];
  if (!band.valid) {
    std::snprintf(text, sizeof text, "%s \xE2\x80\x93 %s\nNot measured.", low.c_str(), high.c_str());
  } else {
    level_text(dry, sizeof dry, band.dry_db);
    level_text(with, sizeof with, band.aligned_db);
    std::snprintf(
        text, sizeof text, "%s \xE2\x80\x93 %s\nWithout Tessel  %s\nWith Tessel  %s\n%s", low.c_str(), high.c_str(),
        dry, with,
        is_loose(band) ? "Loose: the layers are only loosely related here." : "The layers are closely related here.");
  }
  return text;
}

void sum_level_display(const AnalysisReport& report, float height, std::string& help_text) {
  const PlotRect plot("##sum_level", height);
  ImDrawList& draw = plot.draw();
  const ImRect& r = plot.rect();
  plot_background(draw, r);
  plot_title(draw, r, 5.0f, "SUM LEVEL AGAINST A PERFECT ALIGNMENT");
  static constexpr LegendEntry LEGEND[] = {
      {"won back by Tessel", kit::ACCENT},
      {"lost to cancellation", kit::LOSS},
  };
  plot_legend(draw, r, SwatchShape::Square, LEGEND);
  const ImRect a(r.Min.x + 34.0f, r.Min.y + 22.0f, r.Max.x - 10.0f, r.Max.y - 16.0f);
  band_shading(draw, a, report.band_low_hz, report.band_high_hz);
  level_grid(draw, r, a);
  frequency_grid(draw, a, true);
  for (std::size_t k = 0; k < REPORT_BANDS; ++k)
    if (report.bands[k].valid) band_bars(draw, a, k, report.bands[k]);
  if (plot.hovered()) {
    help_text = SUM_LEVEL_HELP;
    hovered_band_tooltip(a, report);
  }
}

}  // namespace tessel
