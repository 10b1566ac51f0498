/*
 * Draws a rotary dial and a numeric box that edit the same caller-owned float within a range. The
 * labelled form runs the dial first, then the label, then the box, so the box shows a change the
 * dial made in the same frame, while a change made in the box reaches the dial's drawing on the
 * next one. Which dial has keyboard focus is kept in the window's ImGui storage under one shared
 * key.
 */
#include "knob.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "fonts.h"
#include "paint.h"
#include "palette.h"
#include "state_frame.h"

namespace tessel::kit {

namespace {

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
constexpr float FINE = 0.1f;

// Screen y grows downwards, so a growing angle turns clockwise.
ImVec2 polar(ImVec2 c, float r, float deg) {
  return ImVec2(c.x + r * std::cos(deg * DEG), c.y + r * std::sin(deg * DEG));
}

// Dividing by one less than the point count puts the last point exactly at the end of the sweep.
void arc(ImDrawList& draw, ImVec2 c, float r, float sweep_deg, ImU32 colour, float width) {
  ImVec2 pts[KNOB_ARC_POINTS];
  for (int k = 0; k < KNOB_ARC_POINTS; ++k)
    pts[k] = polar(c, r, KNOB_START_DEG + sweep_deg * static_cast<float>(k) / (KNOB_ARC_POINTS - 1));
  draw.AddPolyline(pts, KNOB_ARC_POINTS, colour, ImDrawFlags_None, width);
}

// Keyboard focus of the kit's knobs: the id of the focused knob in the window's storage. ImGui's
// own navigation would move between widgets on the arrow keys, which the knob needs for steps.
ImGuiID focus_key() { return ImHashStr("tessel.knob-focus"); }

void draw_knob(ImDrawList& draw, ImVec2 c, float s, float t, ImU32 accent, bool focused) {
  const KnobGeometry g(s);
  arc(draw, c, g.arc_radius, KNOB_SWEEP_DEG, TRACK, 2.5f);
  if (t >= 0.001f) arc(draw, c, g.arc_radius, KNOB_SWEEP_DEG * t, accent, accent == 0 ? 0.0f : 2.5f);
  draw.AddCircleFilled(ImVec2(c.x, c.y + 2.0f), g.shadow_radius, KNOB_SHADOW, 48);
  gradient_disc(draw, c, g.body_radius, BORDER_HOVER, KNOB_BODY_BOTTOM);
  draw.AddCircle(c, g.body_radius, KNOB_BODY_OUTLINE, 48, 1.0f);
  gradient_disc(draw, c, g.cap_radius, KNOB_CAP_TOP, KNOB_CAP_BOTTOM);
  draw.AddCircle(c, g.cap_radius, KNOB_CAP_OUTLINE, 48, 1.0f);
  const float theta = KNOB_START_DEG + KNOB_SWEEP_DEG * t;
  draw.AddLine(polar(c, g.pointer_inner, theta), polar(c, g.pointer_outer, theta), TEXT, 2.0f);
  if (focused) draw.AddCircle(c, g.focus_radius, accent, 64, 1.0f);
}

}  // namespace

Interaction knob(float& value, Range range, float default_value, float diameter, ImU32 accent, const char* id_text) {
  Interaction out;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return out;
  ImGuiContext& g = *GImGui;
  const float s = diameter;
  const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + s, window->DC.CursorPos.y + s));
  const ImGuiID id = window->GetID(id_text);
  // The layout space is claimed before the clipping test, so a dial scrolled out of view still
  // keeps its place.
  ImGui::ItemSize(bb);
  if (!ImGui::ItemAdd(bb, id)) return out;

  bool hovered = false, held = false;
  out.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
  out.id = id;
  out.hovered = hovered;
  out.min = bb.Min;
  out.max = bb.Max;
  out.drag_started = g.ActiveId == id && g.ActiveIdIsJustActivated;
  out.dragged = held;
  out.double_clicked = hovered && g.IO.MouseDoubleClicked[0];

  ImGuiStorage* storage = ImGui::GetStateStorage();
  ImGuiID focused_id = storage->GetInt(focus_key(), 0);
  // Keyboard navigation (Tab or the arrows from a neighbour) landing here focuses it too.
  const bool navigated_here = g.NavId == id && !g.NavDisableHighlight && g.NavJustMovedToId == id;
  if (out.drag_started || navigated_here) focused_id = id;
  // The leaving tests are skipped in the frame navigation lands here, so a Tab press seen in that
  // frame cannot drop the focus just gained. They run only for the focused dial, so the others
  // never clear its id.
  if (focused_id == id && !navigated_here) {
    // Focus leaves on a click elsewhere, Escape or Tab, when another widget becomes active, or
    // when keyboard navigation moves to another item.
    const bool clicked_elsewhere =
        !hovered && (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
                     ImGui::IsMouseClicked(ImGuiMouseButton_Middle));
    const bool other_active = g.ActiveId != 0 && g.ActiveId != id;
    const bool navigated_away = g.NavId != id && !g.NavDisableHighlight;
    if (clicked_elsewhere || other_active || navigated_away ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false))
      focused_id = 0;
  }
  storage->SetInt(focus_key(), static_cast<int>(focused_id));
  out.has_focus = focused_id == id;
  // The editor's window takes the keyboard from the host only while a control asks for it.
  if (out.has_focus) ImGui::CaptureKeyboardFromApp(true);

  const float span = range.max - range.min;
  const float fine = g.IO.KeyShift ? FINE : 1.0f;
  // Movement in the frame of the press is ignored, so a plain click leaves the value alone.
  if (held && !out.drag_started && g.IO.MouseDown[0]) {
    const float dy = g.IO.MouseDelta.y;
    // A drag of 180 pixels covers the whole span, upwards raising the value: with a range of 0 to
    // 100, moving up 9 pixels adds 5, or 0.5 with Shift.
    if (dy != 0.0f) value = std::clamp(value + span * dy / -180.0f * fine, range.min, range.max);
  }
  // Applied after the drag, so the default wins over movement in the same frame.
  if (out.double_clicked) value = default_value;
  if (out.has_focus) {
    // Arrow steps are in the value's own units, 1 or 0.1 with Shift, whatever the span.
    const float step = g.IO.KeyShift ? FINE : 1.0f;
    auto pressed = [](ImGuiKey k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), true); };
    if (pressed(ImGuiKey_UpArrow) || pressed(ImGuiKey_RightArrow)) value = std::min(value + step, range.max);
    if (pressed(ImGuiKey_DownArrow) || pressed(ImGuiKey_LeftArrow)) value = std::max(value - step, range.min);
    // The arrows step the value; keyboard navigation must not move away on them.
    if (g.NavMoveScoringItems && !(g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) && g.NavMoveDir != ImGuiDir_None) {
      // The pending move is dropped and the navigation cursor put back on this dial; Tab requests
      // are let through by the test above.
      ImGui::NavMoveRequestCancel();
      ImGui::SetFocusID(id, window);
    }
  }

  const float t = std::clamp((value - range.min) / span, 0.0f, 1.0f);
  const ImVec2 c((bb.Min.x + bb.Max.x) * 0.5f, (bb.Min.y + bb.Max.y) * 0.5f);
  // An empty range with the value at its minimum gives 0/0, and std::clamp passes NaN through, so
  // it is drawn as the start position.
  draw_knob(*window->DrawList, c, s, std::isnan(t) ? 0.0f : t, accent, out.has_focus);
  return out;
}

// Picks the fewest decimals, one or two, whose text parses back to exactly the same float, and
// otherwise uses three: 2 gives "2.0", 0.25 gives "0.25" and 0.125 gives "0.125".
void format_value(char* out, int size, float v, const char* unit_suffix) {
  int decimals = 3;
  for (int d = 1; d < 3; ++d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) {
      decimals = d;
      break;
    }
  }
  std::snprintf(out, static_cast<std::size_t>(size), "%.*f%s", decimals, static_cast<double>(v), unit_suffix);
}

float value_box_width(const char* shown) {
  return text_size(Family::Proportional, BUTTON_SIZE, shown).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

bool value_box(const char* id, float& value, Range range, const char* unit_suffix) {
  FontScope button_text(Family::Proportional, BUTTON_SIZE);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID item_id = window->GetID(id);
  // Read before the drag field runs, because that call can start or end typing; the colour push
  // and pop both test this copy and so stay balanced.
  const bool editing = ImGui::TempInputIsActive(item_id);
  // The printf format carries the decimals the value needs and the suffix, '%' doubled.
  char shown[96];
  format_value(shown, sizeof shown, std::clamp(value, range.min, range.max), unit_suffix);
  int decimals = 3;
  if (const char* dot = std::strchr(shown, '.')) {
    decimals = 0;
    while (dot[1 + decimals] >= '0' && dot[1 + decimals] <= '9') ++decimals;
  }
  char format[96];
  int n = std::snprintf(format, sizeof format, "%%.%df", decimals);
  // The bound leaves room for a doubled '%' and the terminator; a longer suffix is cut. A value of
  // 0.25 with suffix " %" yields the format "%.2f %%".
  for (const char* p = unit_suffix; *p && n < static_cast<int>(sizeof format) - 2; ++p) {
    if (*p == '%') format[n++] = '%';
    format[n++] = *p;
  }
  format[n] = '\0';
  ImGui::SetNextItemWidth(value_box_width(shown));
  if (editing) ImGui::PushStyleColor(ImGuiCol_FrameBg, WELL);
  bool changed = false;
  {
    StateFrame frame;
    // AlwaysClamp holds typed numbers to the range as well as dragged ones.
    changed = ImGui::DragFloat(id, &value, 0.1f, range.min, range.max, format, ImGuiSliderFlags_AlwaysClamp);
  }
  // Escape cancels the typing and lets go of the box at once, as after a click on it: a box
  // reached by Tab would otherwise keep the keyboard focus, and the keyboard, until a second one.
  if (editing && !ImGui::TempInputIsActive(item_id) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
    GImGui->NavDisableHighlight = true;
  if (editing) ImGui::PopStyleColor();
  return changed;
}

// The label also scopes the ids, so two controls with the same label in one id scope would
// collide. The returned interaction describes the dial alone, not edits made in the box.
Interaction labeled_knob(const char* label, float& value, Range range, float default_value, const char* unit_suffix,
                         float diameter, ImU32 accent, bool centred) {
  const float left = ImGui::GetCursorScreenPos().x;
  const float avail = ImGui::GetContentRegionAvail().x;
  // Uses the left edge and width captured before anything was drawn, so all three rows share one
  // centre: left 10, available 200 and width 80 give x = 70.
  auto place = [&](float width) {
    if (centred)
      ImGui::SetCursorScreenPos(ImVec2(IM_FLOOR(left + (avail - width) * 0.5f), ImGui::GetCursorScreenPos().y));
  };
  ImGui::PushID(label);
  place(diameter);
  const Interaction r = knob(value, range, default_value, diameter, accent);
  {
    FontScope small(Family::Proportional, diameter > 100.0f ? 14.0f : 12.0f);
    place(ImGui::CalcTextSize(label).x);
    ImGui::PushStyleColor(ImGuiCol_Text, TEXT_MUTED);
    ImGui::TextUnformatted(label);
    ImGui::PopStyleColor();
  }
  {
    char shown[96];
    format_value(shown, sizeof shown, std::clamp(value, range.min, range.max), unit_suffix);
    place(value_box_width(shown));
  }
  value_box("##value", value, range, unit_suffix);
  ImGui::PopID();
  return r;
}

}  // namespace tessel::kit
