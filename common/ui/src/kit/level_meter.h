// A one-line dB meter: name, bar and value.
#pragma once

#include <imgui.h>

#include <string>

namespace tessel::kit {

inline constexpr float METER_NAME_WIDTH = 70.0f;
inline constexpr float METER_ROW_HEIGHT = 16.0f;
inline constexpr float METER_BAR_HEIGHT = 10.0f;

// [any-thread] The meter's value text: "−∞" at or below −60 dB (and for NaN), else one decimal
// and " dB".
std::string level_text(float db);
// [any-thread] Filled part of the bar, 0 … 1: (dB + 60) / 60, clamped.
float level_fraction(float db);

// [main-thread] Name centred in a 70 × 16 cell, a bar of bar_width × 10 (trough WELL, level in
// `colour`, outline LINE) and the value text, in one row.
void level_meter(const char* name, float db, ImU32 colour, float bar_width);

}  // namespace tessel::kit
