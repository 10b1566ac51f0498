// The editor's per-frame routine, free of any window: drain the queues, read the parameters,
// draw the layout and the resize corner, and turn edits into host gestures.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>

#include "editor/editor_feed.h"
#include "editor/editor_host.h"
#include "panels/control_values.h"
#include "panels/editor_ui_state.h"
#include "params/plugin_params.h"
#include "shared/editor_size.h"

namespace tessel {

inline constexpr float HELD_FALL_DB = 3.0f;

// [main-thread] Takes every waiting meter record and report: held = max(level, held − 3) per
// record (a NaN held takes the level, a NaN level leaves held − 3), the last report kept.
void drain_feed(EditorFeed& feed, EditorUiState& state);
// [any-thread] One meter record into the held levels.
void apply_meter(const MeterSnapshot& m, EditorUiState& state);

// [any-thread] The parameters' current plain values (without modulation) as the panels edit them.
ControlValues read_controls(const PluginParams& params);

// [main-thread] Gestures for the differences between edited and current values. Continuous
// parameters keep a gesture open while `held`; discrete ones send begin, set and end at once.
void send_gestures(bool held, const ControlValues& edited, const ControlValues& current, EditorUiState& state,
                   EditorHost& host);

// [main-thread] Ends every gesture still open (the editor closes with a button held).
void end_open_gestures(EditorUiState& state, EditorHost& host);

// [any-thread] The size the resize corner asks for when the pointer is at `pointer` relative to
// the window's top-left: pointer + 6, at least 960 × 610, rounded, saturated.
EditorSize corner_size(ImVec2 pointer);

// [main-thread] The 12 × 12 corner at the bottom-right of the current window: senses drags and
// paints its mark. The size asked for while it is dragged. `pointer` is the pointer in points as
// the window reported it (ImGui keeps only whole points); without it ImGui's position serves.
std::optional<EditorSize> resize_corner(std::optional<ImVec2> pointer = std::nullopt);

// [main-thread] The whole frame routine inside an ImGui frame (between NewFrame and Render):
// drain, read, draw, resize corner, gestures. Returns a size the corner asks for.
std::optional<EditorSize> run_frame(const PluginParams& params, EditorFeed& feed, EditorUiState& state,
                                    EditorHost& host, std::optional<ImVec2> pointer = std::nullopt);

}  // namespace tessel
