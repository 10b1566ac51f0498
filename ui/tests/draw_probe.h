// Reading a headless frame's draw list back: the vertices a drawing added, their colours and the
// box they cover.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessel::testing {

// The vertices of a draw list from index `from` on (what was drawn after the first `from`).
inline std::vector<ImDrawVert> vertices_from(const ImDrawList& dl, int from) {
  return std::vector<ImDrawVert>(dl.VtxBuffer.begin() + from, dl.VtxBuffer.end());
}

struct Box {
  float x0 = std::numeric_limits<float>::infinity();
  float y0 = std::numeric_limits<float>::infinity();
  float x1 = -std::numeric_limits<float>::infinity();
  float y1 = -std::numeric_limits<float>::infinity();
  int count = 0;
  bool empty() const { return count == 0; }
  float cy() const { return (y0 + y1) * 0.5f; }
};

// The box of the vertices in exactly `colour` (anti-aliased fringes carry the colour with alpha
// 0 and are left out), within the optional region.
inline Box box_of(const std::vector<ImDrawVert>& v, ImU32 colour, float y_min = -1e30f, float y_max = 1e30f) {
  Box b;
  for (const ImDrawVert& p : v) {
    if (p.col != colour || !(p.pos.y >= y_min && p.pos.y <= y_max)) continue;
    b.x0 = std::min(b.x0, p.pos.x);
    b.y0 = std::min(b.y0, p.pos.y);
    b.x1 = std::max(b.x1, p.pos.x);
    b.y1 = std::max(b.y1, p.pos.y);
    ++b.count;
  }
  return b;
}

// Every vertex, fringes included, finite and inside the region grown by `tolerance`.
inline bool all_inside(const std::vector<ImDrawVert>& v, ImVec2 min, ImVec2 max, float tolerance) {
  for (const ImDrawVert& p : v)
    if (!(p.pos.x >= min.x - tolerance && p.pos.x <= max.x + tolerance && p.pos.y >= min.y - tolerance &&
          p.pos.y <= max.y + tolerance))
      return false;
  return true;
}

}  // namespace tessel::testing
