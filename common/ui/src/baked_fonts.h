// The faces and sizes the editor draws, baked into the font atlas at every opening. Only these
// are rasterised: a text in another size is drawn from the next larger size of its family,
// scaled down. A panel that sets text in a new face or size adds its line here.
#pragma once

#include "font_family.h"

namespace tessel::ui {

struct BakedFont {
  Family family;
  float size;  // points
};

inline constexpr BakedFont BAKED_FONTS[] = {
    {Family::Proportional, 11.0f},  // captions, meter labels
    {Family::Proportional, 12.0f},  // view selector, knob labels, meter values
    {Family::Proportional, 14.0f},  // large knobs' labels
    {Family::Proportional, 16.0f},  // Body and Button: tooltips, value boxes, help line
    {Family::Medium, 12.0f},        // the panels' emphasised labels
    {Family::Medium, 14.0f},
};

}  // namespace tessel::ui
