/*
 * Converts summed squares or a peak to decibels, flooring inputs so silence reads -120, and a zero
 * count divides by one.
 */
#include "meter_snapshot.h"

#include <algorithm>
#include <cmath>

namespace tessel {

float mean_square_db(double energy, std::uint64_t count) {
  const double k = static_cast<double>(std::max<std::uint64_t>(count, 1));
  const float mean = std::max(static_cast<float>(energy / k), 1e-12f);
  return std::max(10.0f * std::log10(mean), -120.0f);
}

float peak_db(float peak) { return std::max(20.0f * std::log10(std::max(peak, 1e-12f)), -120.0f); }

}  // namespace tessel
