// What the editor keeps across frames and across closing and reopening its window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/meter_snapshot.h"
#include "core/param_table.h"
#include "core/report.h"
#include "kit/widget_types.h"

namespace tessel {

inline constexpr const char* DEFAULT_HELP =
    "Put Tessel on one bass layer and send the other layer to its sidechain input.";

struct EditorUiState {
  std::string help_text = DEFAULT_HELP;
  std::uint64_t skipped_blocks = 0;
  float held_main_db = -120.0f;
  float held_side_db = -120.0f;
  bool sidechain_seen = false;
  AnalysisReport last_report{};
  bool pointer_down = false;
  kit::View view = kit::View::Main;
  // Per parameter: a gesture begun and not yet ended (only continuous ones stay open across frames).
  std::array<bool, PARAM_COUNT> gesture_open{};
};

}  // namespace tessel
