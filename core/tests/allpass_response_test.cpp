#include "core/allpass_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "core/tests/support/fit_problems.h"

using namespace tessel;
using tessel::testing::make_fit;

namespace {

const Fit FITS[] = {
    Fit{},
    make_fit({}, true),
    make_fit({{1000, 0.7f}}),
    make_fit({{80, 0.5f}, {400, 1.5f}}, true),
    make_fit({{60, 0.7f}, {120, 2}, {700, 0.3f}, {3000, 4}}),
    make_fit({{10, 0.05f}, {1e6f, 40}}),  // outside the limits: evaluated at them
};

std::complex<double> truth(const Fit& fit, float fs, float f) {
  return transfer_function(fit, fs, 2 * std::numbers::pi * double(f) / double(fs));
}

}  // namespace

// The single-precision response against the 64-bit transfer function of the chain the audio path
// plays, from 40 Hz to 0.45·fs. Low frequencies sit at small angles where the single-precision
// denominator 1 + a1·cos w + a2·cos 2w loses digits to cancellation, more so the higher the rate: the
// bound grows with the square of the rate (about 0.15 degree at 48 kHz, 1 degree at 192 kHz).
TEST(AllpassResponse, ChainResponseMatchesTheChainsTransferFunction) {
  for (const float fs : {8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    const double bound = 4e-3 * std::max(1.0, double(fs) * fs / (48000.0 * 48000.0));
    for (const Fit& fit : FITS) {
      for (float f = 40; f <= 0.45f * fs; f *= 1.07f) {
        const std::complex<float> h = chain_response(fit, f, fs);
        const std::complex<double> want = truth(fit, fs, f);
        ASSERT_LT(std::abs(std::complex<double>(h.real(), h.imag()) - want), bound)
            << "fs " << fs << " f " << f << " count " << fit.count;
        ASSERT_NEAR(std::abs(h), 1.0f, 1e-5f);
      }
    }
  }
}

TEST(AllpassResponse, PolarityAloneIsPlusOrMinusOne) {
  for (const float f : {30.0f, 1000.0f, 12000.0f}) {
    EXPECT_EQ(chain_response(Fit{}, f, 48000), std::complex<float>(1, 0));
    EXPECT_EQ(chain_response(make_fit({}, true), f, 48000), std::complex<float>(-1, 0));
  }
  // Sections beyond count have no effect.
  Fit unused = make_fit({{100, 1}, {200, 2}});
  unused.count = 0;
  EXPECT_EQ(chain_response(unused, 500, 48000), std::complex<float>(1, 0));
}

// Group delay against the derivative of the 64-bit phase, taken numerically.
TEST(AllpassResponse, GroupDelayIsTheDerivativeOfThePhase) {
  const float fs = 48000;
  for (const Fit& fit : FITS) {
    for (float f = 100; f <= 0.4f * fs; f *= 1.19f) {
      const double w = 2 * std::numbers::pi * f / fs, dw = 1e-5;
      const std::complex<double> ratio = transfer_function(fit, fs, w + dw) / transfer_function(fit, fs, w - dw);
      const double seconds = -std::arg(ratio) / (2 * dw) / fs;
      const float got = group_delay(fit, f, fs);
      ASSERT_NEAR(got, seconds, 1e-3 * std::abs(seconds) + 2e-8) << "f " << f << " count " << fit.count;
    }
  }
  for (const float f : {50.0f, 1000.0f, 20000.0f}) {
    EXPECT_EQ(group_delay(Fit{}, f, fs), 0.0f);
    EXPECT_EQ(group_delay(make_fit({}, true), f, fs), 0.0f);
  }
  // A section delays most around its centre frequency; the delay is positive everywhere.
  const Fit one = make_fit({{1000, 2}});
  EXPECT_GT(group_delay(one, 1000, fs), group_delay(one, 300, fs));
  EXPECT_GT(group_delay(one, 1000, fs), group_delay(one, 3000, fs));
  EXPECT_GT(group_delay(one, 300, fs), 0.0f);
}
