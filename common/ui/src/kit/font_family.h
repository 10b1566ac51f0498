// The kit's font families.
#pragma once

namespace tessel::kit {

enum class Family { Proportional, Medium, Monospace };

}  // namespace tessel::kit
