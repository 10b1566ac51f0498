/*
 * Writes gradients into an ImGui draw list as individually coloured vertices, and flat outlines as
 * filled strips. Each gradient mesh reserves its exact index and vertex counts, notes the number
 * of its first vertex, then writes the vertices and the triangles relative to it. Nothing is kept
 * between calls; draw order decides what lies on top.
 */
#include "paint.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "palette.h"

namespace tessel::kit {

namespace {

int channel(ImU32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

}  // namespace

void vertical_gradient(ImDrawList& draw, ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom) {
  const ImVec2 uv = draw._Data->TexUvWhitePixel;
  draw.PrimReserve(6, 4);
  // Read after PrimReserve, which may restart the numbering at 0 with 16-bit indices, and before
  // PrimWriteVtx, which advances it.
  const auto base = static_cast<ImDrawIdx>(draw._VtxCurrentIdx);
  draw.PrimWriteVtx(ImVec2(min.x, min.y), uv, top);
  draw.PrimWriteVtx(ImVec2(max.x, min.y), uv, top);
  draw.PrimWriteVtx(ImVec2(max.x, max.y), uv, bottom);
  draw.PrimWriteVtx(ImVec2(min.x, max.y), uv, bottom);
  const ImDrawIdx idx[6] = {0, 1, 2, 0, 2, 3};
  for (ImDrawIdx i : idx) draw.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

// The alpha of both inputs is ignored. Channels 10 and 21 at u = 0.5 give 15.5, rounded to 16; the
// clamp keeps a u slightly outside 0 … 1 from leaving the byte.
ImU32 disc_colour(ImU32 top, ImU32 bottom, float u) {
  auto mix = [&](int shift) {
    const float a = static_cast<float>(channel(top, shift));
    const float b = static_cast<float>(channel(bottom, shift));
    // std::round rounds halves away from zero.
    return static_cast<ImU32>(std::clamp(std::round(a + (b - a) * u), 0.0f, 255.0f));
  };
  return IM_COL32(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT), 255);
}

void gradient_disc(ImDrawList& draw, ImVec2 c, float r, ImU32 top, ImU32 bottom) {
  constexpr int SEGMENTS = 48;
  const ImVec2 uv = draw._Data->TexUvWhitePixel;
  // 144 indices and 50 vertices: the centre and 49 rim points, the last repeating the first so
  // that triangle 47 can close the fan with vertices 48 and 49.
  draw.PrimReserve(SEGMENTS * 3, SEGMENTS + 2);
  const auto base = static_cast<ImDrawIdx>(draw._VtxCurrentIdx);
  // Screen y grows downwards, so the highest point gets u = 0. The radius divides here and must
  // not be 0.
  const auto colour_at = [&](float y) { return disc_colour(top, bottom, (y - (c.y - r)) / (2.0f * r)); };
  draw.PrimWriteVtx(c, uv, colour_at(c.y));
  for (int k = 0; k <= SEGMENTS; ++k) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / SEGMENTS;
    const ImVec2 p(c.x + r * std::cos(a), c.y + r * std::sin(a));
    draw.PrimWriteVtx(p, uv, colour_at(p.y));
  }
  for (int k = 0; k < SEGMENTS; ++k) {
    draw.PrimWriteIdx(base);
    draw.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + k));
    draw.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + k));
  }
}

void stroke_inside(ImDrawList& draw, ImVec2 min, ImVec2 max, ImU32 colour, float w) {
  draw.AddRectFilled(min, ImVec2(max.x, min.y + w), colour);
  draw.AddRectFilled(ImVec2(min.x, max.y - w), max, colour);
  // The side strips stop short of the top and bottom ones, so a translucent colour isn't laid
  // twice at the corners.
  draw.AddRectFilled(ImVec2(min.x, min.y + w), ImVec2(min.x + w, max.y - w), colour);
  draw.AddRectFilled(ImVec2(max.x - w, min.y + w), ImVec2(max.x, max.y - w), colour);
}

void paint_backdrop() {
  // The context is tested first because GetCurrentWindowRead reads through it.
  ImGuiWindow* w = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindowRead() : nullptr;
  if (!w) return;
  vertical_gradient(*ImGui::GetWindowDrawList(), w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), PANEL_TOP,
                    PANEL);
}

}  // namespace tessel::kit
