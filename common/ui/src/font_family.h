// The kit's font families.
#pragma once

namespace tessel::ui {

enum class Family { Proportional, Medium, Monospace };

}  // namespace tessel::ui
