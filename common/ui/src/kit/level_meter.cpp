/*
 * Turns a level in dB into text and a bar fraction and draws both beside a name. level_meter
 * places the three cells by hand from the row's starting cursor and groups them, so the caller's
 * layout sees one item. The two helpers keep no state and need no ImGui context.
 */
#include "level_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fonts.h"
#include "palette.h"

namespace tessel::kit {

// The limit is tested before rounding, so −59.96 still prints as "-60.0 dB"; snprintf cuts a
// longer text to 31 characters.
std::string level_text(float db) {
  if (std::isnan(db) || db <= -60.0f) return "\xE2\x88\x92\xE2\x88\x9E";  // U+2212 U+221E
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f dB", static_cast<double>(db));
  return buf;
}

// −15 dB gives 45 / 60 = 0.75. NaN needs its own test because std::clamp would pass it through.
float level_fraction(float db) {
  if (std::isnan(db)) return 0.0f;
  return std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}

void level_meter(const char* name, float db, ImU32 colour, float bar_width) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::BeginGroup();
  const ImVec2 row = ImGui::GetCursorScreenPos();
  ImDrawList& draw = *ImGui::GetWindowDrawList();
  // Items of the row are centred on its 16-point height.
  {
    FontScope small(Family::Proportional, 11.0f);
    const ImVec2 ts = ImGui::CalcTextSize(name);
    draw.AddText(ImVec2(row.x + (METER_NAME_WIDTH - ts.x) * 0.5f, row.y + (METER_ROW_HEIGHT - ts.y) * 0.5f), TEXT_MUTED,
                 name);
  }
  ImGui::Dummy(ImVec2(METER_NAME_WIDTH, METER_ROW_HEIGHT));
  ImGui::SameLine(0.0f, spacing);
  // Only x comes from the cursor; y is counted from the row's top, here (16 − 10) / 2 = 3 points
  // down.
  const ImVec2 bar(ImGui::GetCursorScreenPos().x, row.y + (METER_ROW_HEIGHT - METER_BAR_HEIGHT) * 0.5f);
  ImGui::SetCursorScreenPos(bar);
  ImGui::Dummy(ImVec2(bar_width, METER_BAR_HEIGHT));
  const ImVec2 bar_max(bar.x + bar_width, bar.y + METER_BAR_HEIGHT);
  draw.AddRectFilled(bar, bar_max, WELL, 1.0f);
  const float w = bar_width * level_fraction(db);
  if (w > 0.0f) draw.AddRectFilled(bar, ImVec2(bar.x + w, bar_max.y), colour, 1.0f);
  draw.AddRect(ImVec2(bar.x + 0.5f, bar.y + 0.5f), ImVec2(bar_max.x - 0.5f, bar_max.y - 0.5f), LINE, 1.0f, 0, 1.0f);
  ImGui::SameLine(0.0f, spacing);
  FontScope value_font(Family::Proportional, 12.0f);
  const std::string text = level_text(db);
  const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row.y + (METER_ROW_HEIGHT - ts.y) * 0.5f));
  ImGui::TextUnformatted(text.c_str());
  ImGui::EndGroup();
}

}  // namespace tessel::kit
