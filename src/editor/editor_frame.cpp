/*
 * Runs one editor frame on the current ImGui context. run_frame drains the feed into the kept UI
 * state, copies the parameter values, lets the layout edit the copy and turns the differences into
 * gesture calls on the host; the parameters themselves are only read. The open-gesture flags in
 * the UI state carry a drag from frame to frame, and end_open_gestures ends those still open. The
 * resize corner only reports a wanted size, which the caller carries out.
 */
#include "editor/editor_frame.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/param_table.h"
#include "kit/palette.h"
#include "kit/theme.h"
#include "panels/layout.h"

namespace tessel {

namespace {

// NaN stands for no level: a held NaN takes the new level as it is, and a NaN level lets the held
// one go on falling. Otherwise the higher of the new level and the lowered held one wins.
float fall(float held, float level) {
  const float lowered = held - HELD_FALL_DB;
  if (std::isnan(held)) return level;
  if (std::isnan(level)) return lowered;
  return std::max(level, lowered);
}

bool differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

}  // namespace

void apply_meter(const MeterSnapshot& m, EditorUiState& state) {
  state.skipped_blocks = m.skipped_blocks;
  state.sidechain_seen = m.sidechain_seen;
  state.held_main_db = fall(state.held_main_db, m.main_level_db);
  state.held_side_db = fall(state.held_side_db, m.side_level_db);
}

// Every waiting record is applied in turn, so the held levels fall once per record, not once per
// frame. Of several reports only the last popped is kept.
void drain_feed(EditorFeed& feed, EditorUiState& state) {
  MeterSnapshot m;
  while (feed.pop_meter(m)) apply_meter(m, state);
  AnalysisReport r;
  while (feed.pop_report(r)) state.last_report = r;
}

ControlValues read_controls(const PluginParams& p) { return control_values(p.plain_values()); }

// Dragging a continuous control from 0.5 to 0.6 sends begin and set; a frame without movement
// sends nothing; the release sends end.
void send_gestures(bool held, const ControlValues& e, const ControlValues& c, EditorUiState& state, EditorHost& host) {
  for (std::size_t param = 0; param < PARAM_COUNT; ++param) {
    const bool changed = differs(e[param], c[param]);
    const auto plain = static_cast<double>(e[param]);
    if (PARAM_DEFS[param].stepped()) {
      // A click: the whole gesture at once.
      if (!changed) continue;
      host.begin(param);
      host.set(param, plain);
      host.end(param);
      continue;
    }
    bool& open = state.gesture_open[param];
    if (changed) {
      if (!open) host.begin(param);
      open = true;
      host.set(param, plain);
    }
    // Tested after the set, so end follows the last value. A change made with nothing held, as
    // from the keyboard, begins and ends in this one pass.
    if (!held && open) {
      host.end(param);
      open = false;
    }
  }
}

void end_open_gestures(EditorUiState& state, EditorHost& host) {
  for (std::size_t param = 0; param < PARAM_COUNT; ++param) {
    if (!state.gesture_open[param]) continue;
    host.end(param);
    // Clearing the flag makes a second call send nothing.
    state.gesture_open[param] = false;
  }
}

// Takes the pointer as the middle of the corner square: with a 12-point corner, a pointer at x =
// 1194 asks for a width of 1200, if the minimum is no larger.
EditorSize corner_size(ImVec2 pointer) {
  const float half = kit::RESIZE_CORNER * 0.5f;
  const float w = std::max(pointer.x + half, static_cast<float>(EDITOR_MIN_SIZE.width));
  const float h = std::max(pointer.y + half, static_cast<float>(EDITOR_MIN_SIZE.height));
  return {round_side(w), round_side(h)};
}

std::optional<EditorSize> resize_corner(std::optional<ImVec2> pointer) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float s = kit::RESIZE_CORNER;
  const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
  const ImVec2 min(max.x - s, max.y - s);
  const ImVec2 saved = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(min);
  ImGui::InvisibleButton("##resize-corner", ImVec2(s, s));
  // Stays true while the button is held, even when the pointer has left the square, so a fast drag
  // is not lost.
  const bool active = ImGui::IsItemActive();
  const kit::StateLook look = kit::state_look(active                   ? kit::WidgetState::Pressed
                                              : ImGui::IsItemHovered() ? kit::WidgetState::Hovered
                                                                       : kit::WidgetState::Idle);
  // Three short diagonals in the corner, the toolkit's resize mark.
  ImDrawList& draw = *window->DrawList;
  for (int i = 1; i <= 3; ++i) {
    const float d = s * static_cast<float>(i) / 3.0f;
    draw.AddLine(ImVec2(max.x - d, max.y - 1.0f), ImVec2(max.x - 1.0f, max.y - d), look.foreground,
                 look.foreground_width);
  }
  // Puts the layout cursor back where it was before the button moved it.
  ImGui::SetCursorScreenPos(saved);
  const ImGuiIO& io = ImGui::GetIO();
  if (!active) return std::nullopt;
  const ImVec2 p = pointer ? *pointer : io.MousePos;
  // ImGui marks an absent mouse with a hugely negative position, which corner_size would turn into
  // the minimum size.
  if (!ImGui::IsMousePosValid(&p)) return std::nullopt;
  return corner_size(ImVec2(p.x - window->Pos.x, p.y - window->Pos.y));
}

std::optional<EditorSize> run_frame(const PluginParams& params, EditorFeed& feed, EditorUiState& state,
                                    EditorHost& host, std::optional<ImVec2> pointer) {
  drain_feed(feed, state);
  const ControlValues current = read_controls(params);
  // The layout edits this copy; current stays untouched as the reference send_gestures compares
  // with.
  ControlValues edited = current;

  ImGuiIO& io = ImGui::GetIO();
  // Keyboard navigation: Tab reaches every control, Space and Enter activate the focused one.
  // Only where keys arrive (a window that maps them; an offscreen render has none), since ImGui
  // needs the Space key for it.
  if (io.KeyMap[ImGuiKey_Space] >= 0) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kit::PANEL);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  constexpr ImGuiWindowFlags FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     ImGuiWindowFlags_NoScrollWithMouse;
  std::optional<EditorSize> asked;
  const bool open = ImGui::Begin("##tessel-editor", nullptr, FLAGS);
  // The window took its look at Begin; tooltips opened inside keep the theme's padding and border.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  if (open) {
    layout(edited, state);
    asked = resize_corner(pointer);
  }
  // ImGui wants End for each Begin, even one that returned false.
  ImGui::End();

  send_gestures(state.pointer_down, edited, current, state, host);
  return asked;
}

}  // namespace tessel
