#include "report_bands.h"

#include <cmath>

namespace tessel {

std::uint32_t report_band(float f) {
  // ln(400) is the width of the whole axis, 30 Hz to 12 kHz.
  const float b = std::log(f / 30.0f) / 5.9914646f * 10.0f;
  if (!(b > 0.0f)) return 0;  // also NaN
  return b >= 9.0f ? 9u : static_cast<std::uint32_t>(b);
}

}  // namespace tessel
