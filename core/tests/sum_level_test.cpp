// The end-to-end tests judge alignment by this measure, so it is checked on sums whose level is known.
#include "core/tests/support/sum_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/tests/support/test_signals.h"

using namespace tessel::testing;

TEST(SumLevel, KnownSums) {
  const float fs = 48000;
  const auto x = sawtooth(55, fs, 3 * 48000, 0.3f, 0.05f, 1);
  EXPECT_NEAR(dry_level_db(x, x, fs, 60, 6000), 0.0, 1e-4);
  EXPECT_LT(dry_level_db(x, inverted(x), fs, 60, 6000), -60.0);
  // Half the amplitude, inverted: |1 - 0.5| against 1 + 0.5.
  std::vector<float> half(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) half[i] = -0.5f * x[i];
  EXPECT_NEAR(dry_level_db(x, half, fs, 60, 6000), 20 * std::log10(0.5 / 1.5), 0.01);
  // White noise against itself 0.25 ms later: the mean of cos²(πfd) over 60 Hz..6 kHz.
  const auto n = band_noise(20, 20000, fs, 3 * 48000, 0.2f, 2);
  const double d = 12;
  double mean = 0;
  for (double f = 60; f <= 6000; f += 1) mean += std::pow(std::cos(std::numbers::pi * f * d / fs), 2);
  mean /= 5941;
  EXPECT_NEAR(dry_level_db(delayed(n, 12), n, fs, 60, 6000), 10 * std::log10(mean), 0.3);
}
