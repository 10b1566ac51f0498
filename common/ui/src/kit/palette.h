// The kit's colours, 8-bit sRGB, shared by the theme, the widgets and the product's panels.
#pragma once

#include <imgui.h>

namespace tessel::kit {

// #RRGGBBAA as ImGui's packed colour.
constexpr ImU32 rgba(unsigned hex) {
  return IM_COL32((hex >> 24) & 0xFF, (hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
}

inline constexpr ImU32 ACCENT = rgba(0xFF0160FF);
inline constexpr ImU32 ACCENT_DIM = rgba(0x6E062EFF);
inline constexpr ImU32 ACCENT_DEEP = rgba(0x3A1222FF);
inline constexpr ImU32 TEXT = rgba(0xE8E9ECFF);
inline constexpr ImU32 TEXT_MUTED = rgba(0x8C929CFF);
inline constexpr ImU32 LINE = rgba(0x2C2F35FF);
inline constexpr ImU32 TRACK = rgba(0x464A52FF);
inline constexpr ImU32 SURFACE = rgba(0x191B1FFF);
inline constexpr ImU32 SURFACE_RAISED = rgba(0x23262BFF);
inline constexpr ImU32 SURFACE_HOVER = rgba(0x2D3036FF);
inline constexpr ImU32 BORDER_HOVER = rgba(0x4E525AFF);
inline constexpr ImU32 WELL = rgba(0x090A0BFF);
inline constexpr ImU32 PANEL = rgba(0x0E0F11FF);
inline constexpr ImU32 PANEL_TOP = rgba(0x141518FF);
inline constexpr ImU32 CARD_TOP = rgba(0x222429FF);
inline constexpr ImU32 TEXT_SOFT = rgba(0xB8C0CCFF);
inline constexpr ImU32 BLUE = rgba(0x7EA7D8FF);
inline constexpr ImU32 LOSS = rgba(0xAA2834FF);
inline constexpr ImU32 GRID = rgba(0x181A1EFF);

// Strokes of the hovered and pressed states that keep the toolkit's dark defaults.
inline constexpr ImU32 STROKE_HOVERED = rgba(0xF0F0F0FF);
inline constexpr ImU32 STROKE_PRESSED = rgba(0xFFFFFFFF);

}  // namespace tessel::kit
