/*
 * Picks the unit from the unrounded value and lets snprintf round afterwards; infinities and NaN
 * are caught before any formatting.
 */
#include "frequency_text.h"

#include <cmath>
#include <cstdio>

namespace tessel {

std::string editor_frequency_text(float hz) {
  if (!std::isfinite(hz)) return "\xE2\x80\x94";  // U+2014
  char buf[32];
  if (hz < 1000.0f)
    std::snprintf(buf, sizeof buf, "%.0f Hz", static_cast<double>(hz));
  else
    std::snprintf(buf, sizeof buf, "%.1f kHz", static_cast<double>(hz) / 1000.0);
  return buf;
}

}  // namespace tessel
