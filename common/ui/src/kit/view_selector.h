// The MAIN / ADVANCED switch.
#pragma once

#include "widget_types.h"

namespace tessel::kit {

inline constexpr const char* VIEW_MAIN_HELP = "The controls that matter for a first result.";
inline constexpr const char* VIEW_ADVANCED_HELP = "Every control, for fine tuning.";

// [main-thread] Two selectable labels in a row; a click on one sets `view` to it.
void view_selector(View& view);

}  // namespace tessel::kit
