// The rotary knob and its standard composition with a label and a value box.
#pragma once

#include <imgui.h>

#include "widget_types.h"

namespace tessel::kit {

// Geometry of a knob of diameter s (points), derived as the knob draws it.
struct KnobGeometry {
  explicit KnobGeometry(float s)
      : radius(0.46f * s),
        arc_radius(radius - 1.5f),
        shadow_radius(radius - 6.0f),
        body_radius(radius - 7.0f),
        cap_radius(0.74f * (radius - 7.0f)),
        pointer_inner(0.35f * cap_radius),
        pointer_outer(cap_radius - 2.0f),
        focus_radius(radius + 2.0f) {}
  float radius, arc_radius, shadow_radius, body_radius, cap_radius, pointer_inner, pointer_outer, focus_radius;
};

inline constexpr float KNOB_START_DEG = 135.0f;
inline constexpr float KNOB_SWEEP_DEG = 270.0f;
inline constexpr int KNOB_ARC_POINTS = 65;
inline constexpr ImU32 KNOB_SHADOW = IM_COL32(0, 0, 0, 140);
inline constexpr ImU32 KNOB_BODY_BOTTOM = IM_COL32(0x1C, 0x1E, 0x22, 0xFF);
inline constexpr ImU32 KNOB_BODY_OUTLINE = IM_COL32(0x0A, 0x0B, 0x0C, 0xFF);
inline constexpr ImU32 KNOB_CAP_TOP = IM_COL32(0x2C, 0x2F, 0x34, 0xFF);
inline constexpr ImU32 KNOB_CAP_BOTTOM = IM_COL32(0x21, 0x23, 0x28, 0xFF);
inline constexpr ImU32 KNOB_CAP_OUTLINE = IM_COL32(255, 255, 255, 22);

// [main-thread] An s × s knob at the cursor editing `value` in place: vertical drag (180 points
// sweep the range, a tenth with Shift), double-click for the default, arrow keys in steps of 1
// (0.1 with Shift) while it has keyboard focus. Its identity is `id` in the current ID scope, so it
// keeps a drag even when the layout moves it.
Interaction knob(float& value, Range range, float default_value, float diameter, ImU32 accent,
                 const char* id = "##knob");

// [main-thread] knob, a muted label under it and a value box bound to the same value (0.1 units
// per pixel of drag, the unit suffix after the number, typed entry applied while typing, clamped
// to the range), each centred in the available width when `centred`. Returns the knob's record.
Interaction labeled_knob(const char* label, float& value, Range range, float default_value, const char* unit_suffix,
                         float diameter, ImU32 accent, bool centred = false);

// [main-thread] Width of the value box showing the text `shown`.
float value_box_width(const char* shown);

// [main-thread] The value box of labeled_knob on its own.
bool value_box(const char* id, float& value, Range range, const char* unit_suffix);

// [any-thread] The value box's text for v: the fewest decimals from 1 to 3 that show v exactly
// (else 3), then the suffix.
void format_value(char* out, int size, float v, const char* unit_suffix);

}  // namespace tessel::kit
