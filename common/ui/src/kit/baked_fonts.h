// The faces and sizes the editor draws, baked into the font atlas at every opening. Only these
// are rasterised: a text in another size is drawn from the next larger size of its family,
// scaled down. A panel that sets text in a new face or size adds its line here.
#pragma once

#include "font_family.h"

namespace tessel::kit {

struct BakedFont {
  Family family;
  float size;  // points
};

inline constexpr BakedFont BAKED_FONTS[] = {
    {Family::Proportional, 10.0f},  // the plots' axis labels, titles and legends
    {Family::Proportional, 11.0f},  // captions, meter labels, the skipped-block notice
    {Family::Proportional, 12.0f},  // view selector, sub lines, knob labels, meter values
    {Family::Proportional, 13.0f},  // LISTEN labels, the status line
    {Family::Proportional, 14.0f},  // MODE labels, polarity, large knobs' labels
    {Family::Proportional, 16.0f},  // Body and Button: tooltips, value boxes, help line
    {Family::Medium, 22.0f},        // the TIME OFFSET value
    {Family::Medium, 26.0f},        // the title
    {Family::Medium, 44.0f},        // the RECOVERED value
    {Family::Monospace, 12.0f},     // the toolkit's monospace style
    {Family::Monospace, 13.0f},     // the section lines
    {Family::Monospace, 14.0f},     // the SECTIONS count
};

}  // namespace tessel::kit
