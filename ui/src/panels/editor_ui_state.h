// What the editor keeps across frames and across closing and reopening its window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/meter_snapshot.h"
#include "core/report.h"
#include "kit/widget_types.h"

namespace tessel {

inline constexpr const char* DEFAULT_HELP =
    "Put Tessel on one bass layer and send the other layer to its sidechain input.";

// Continuous parameters with a gesture that may stay open across frames, in sending order.
enum GestureSlot : std::size_t { G_RESPONSE, G_LOW, G_HIGH, G_GATE, G_OUTPUT, GESTURE_SLOTS };

struct EditorUiState {
  std::string help_text = DEFAULT_HELP;
  std::uint64_t skipped_blocks = 0;
  float held_main_db = -120.0f;
  float held_side_db = -120.0f;
  bool sidechain_seen = false;
  AnalysisReport last_report{};
  bool pointer_down = false;
  kit::View view = kit::View::Main;
  std::array<bool, GESTURE_SLOTS> gesture_open{};
};

}  // namespace tessel
