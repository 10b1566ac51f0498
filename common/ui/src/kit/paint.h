// Painting routines of the kit: gradients and the editor's backdrop.
#pragma once

#include <imgui.h>

namespace tessel::kit {

// [main-thread] A quad from min to max, top colour on the two upper corners and bottom colour on
// the two lower ones, interpolated by the renderer. Vertices: top-left, top-right,
// bottom-right, bottom-left; triangles (0, 1, 2) and (0, 2, 3).
void vertical_gradient(ImDrawList& draw, ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom);

// [main-thread] A filled disc as a fan of 48 triangles around the centre, each vertex coloured
// by its height in the disc from top (u = 0) to bottom (u = 1).
void gradient_disc(ImDrawList& draw, ImVec2 centre, float radius, ImU32 top, ImU32 bottom);

// [any-thread] The disc's colour at height u (0 top, 1 bottom): each channel rounded, alpha 255.
ImU32 disc_colour(ImU32 top, ImU32 bottom, float u);

// [main-thread] A rectangle's outline `width` points wide drawn inside its edge as four filled
// strips, so that a 1-point line on whole points covers whole pixels without blur.
void stroke_inside(ImDrawList& draw, ImVec2 min, ImVec2 max, ImU32 colour, float width);

// [main-thread] PANEL_TOP to PANEL over the whole of the current window, under its content.
void paint_backdrop();

}  // namespace tessel::kit
