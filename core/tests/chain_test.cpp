/*
 * Checks the scalar AlignmentChain against independent 64-bit maths, and then the two-lane
 * StereoChain against the scalar one. The helpers feed a unit impulse through a built chain, take
 * a DFT of the result at chosen angles and compare it with a product of biquad allpass responses.
 * A chain is built from a Fit and a sample rate before it processes samples, and a further build
 * starts it from cleared state. Other tests cover the limits applied to a Fit, separation of the
 * channels and freedom from heap allocation.
 */
#include "core/chain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "core/stereo_chain.h"
#include "core/tests/support/alloc_counter.h"

using namespace tessel;

namespace {

// Only slot 0 is set; the others keep Fit's defaults. fc and q go in unchecked, so tests can pass
// NaN or out-of-range values.
Fit one_section(float fc, float q, bool flip = false) {
  Fit f;
  f.count = 1;
  f.sections[0] = {fc, q};
  f.flip = flip;
  return f;
}

// The chain's impulse response, `n` samples long.
std::vector<double> impulse_response(const Fit& fit, float fs, std::size_t n) {
  AlignmentChain chain;
  chain.build(fit, fs);
  std::vector<double> h(n);
  for (std::size_t i = 0; i < n; ++i) h[i] = chain.process(0, i == 0 ? 1.0f : 0.0f);
  return h;
}

// The measured response at angle w: a direct DFT of the impulse response.
std::complex<double> dft_at(const std::vector<double>& h, double w) {
  std::complex<double> sum = 0;
  // The sum stops at the end of h, so h must be long enough for the response to have died away.
  for (std::size_t n = 0; n < h.size(); ++n) sum += h[n] * std::polar(1.0, -w * static_cast<double>(n));
  return sum;
}

// The textbook biquad allpass in 64-bit: numerator the denominator reversed.
std::complex<double> section_response(double a1, double a2, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return (a2 + a1 * z1 + z2) / (1.0 + a1 * z1 + a2 * z2);
}

// Coefficients from the cookbook formulas evaluated in 64-bit.
std::pair<double, double> cookbook(double fc, double q, double fs) {
  const double w0 = 2 * std::numbers::pi * fc / fs;
  const double alpha = std::sin(w0) / (2 * q);
  // Both are divided by 1 + alpha, matching the leading 1.0 in section_response's denominator.
  // With fc = fs / 4 and q = 1, w0 is pi / 2 and alpha 0.5, giving a1 near 0 and a2 = 1/3.
  return {-2 * std::cos(w0) / (1 + alpha), (1 - alpha) / (1 + alpha)};
}

}  // namespace

TEST(AlignmentChain, MeasuredResponseMatchesTheAnalyticAllpass) {
  const float fs = 48000.0f;
  Fit fit;
  fit.count = 3;
  fit.sections[0] = {80.0f, 0.7f};
  fit.sections[1] = {250.0f, 2.0f};
  fit.sections[2] = {1500.0f, 0.3f};
  fit.flip = true;
  const auto h = impulse_response(fit, fs, 1 << 16);
  AlignmentChain chain;
  chain.build(fit, fs);
  for (int k = 0; k < 3; ++k) {
    // 32-bit coefficients stay within float rounding of the 64-bit formulas.
    const auto [a1, a2] = cookbook(fit.sections[k].fc, fit.sections[k].q, fs);
    EXPECT_NEAR(chain.a1(k), a1, 2e-6) << k;
    EXPECT_NEAR(chain.a2(k), a2, 2e-6) << k;
  }
  for (double f : {40.0, 80.0, 120.0, 250.0, 700.0, 1500.0, 5000.0, 15000.0}) {
    const double w = 2 * std::numbers::pi * f / fs;
    // Starts at -1 because the fit is flipped. The sections then use the chain's own coefficients,
    // so their rounding from the cookbook values doesn't count here and transfer_function can be
    // held to 1e-12.
    std::complex<double> expected = -1.0;
    for (int k = 0; k < 3; ++k) expected *= section_response(chain.a1(k), chain.a2(k), w);
    const auto measured = dft_at(h, w);
    EXPECT_NEAR(std::abs(measured - expected), 0.0, 1e-6) << f;
    EXPECT_NEAR(std::abs(transfer_function(fit, fs, w) - expected), 0.0, 1e-12) << f;
    EXPECT_NEAR(std::abs(measured), 1.0, 1e-6) << f;  // an allpass keeps the magnitude
  }
  // -180 degrees at a section's fc.
  const double w0 = 2 * std::numbers::pi * 250.0 / fs;
  // The absolute value is taken because rounding can put the phase on either side of the jump
  // between -pi and pi.
  EXPECT_NEAR(std::abs(std::arg(transfer_function(one_section(250.0f, 2.0f), fs, w0))), std::numbers::pi, 2e-3);
}

TEST(AlignmentChain, ImpulseFirstSampleIsA2AndEnergyApproachesOne) {
  const Fit fit = one_section(1000.0f, 0.7f);
  const auto h = impulse_response(fit, 48000.0f, 48000);
  AlignmentChain chain;
  chain.build(fit, 48000.0f);
  // With clear state, the first output of a single section is just a2 times the input of 1.
  EXPECT_EQ(h[0], static_cast<double>(static_cast<float>(chain.a2(0))));
  double energy = 0;
  for (double v : h) energy += v * v;
  // By Parseval's theorem a response of magnitude 1 at every frequency has energy 1; one second of
  // samples leaves a negligible tail.
  EXPECT_NEAR(energy, 1.0, 1e-6);
}

TEST(AlignmentChain, SanitisingEdgeCases) {
  struct Case {
    float fs;
    float fc, q;
    float want_fc, want_q;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Non-finite values, infinities included, take the defaults 1000 and 0.7 instead of the nearest
  // limit. Finite ones are clamped: fc from 30 up to 3600 at 8000 Hz (0.45 of the rate), q from
  // 0.2 to 4.
  const Case cases[] = {
      {48000, nan, 0.7f, 1000, 0.7f}, {8000, nan, 0.7f, 1000, 0.7f},   {48000, 500, 100, 500, 4},
      {48000, 500, 0, 500, 0.2f},     {48000, 10, 1, 30, 1},           {8000, 5000, 1, 3600, 1},
      {48000, inf, nan, 1000, 0.7f},  {48000, -inf, -inf, 1000, 0.7f}, {48000, -5, 1, 30, 1},
      {8000, 1e9f, 1, 3600, 1},
  };
  for (const Case& c : cases) {
    Fit f = one_section(c.fc, c.q);
    f.sections[3] = {c.fc, c.q};  // sections out of use are sanitised too
    const Fit s = sanitise(f, c.fs);
    for (int k : {0, 3}) {
      EXPECT_EQ(s.sections[k].fc, c.want_fc) << c.fc << " at " << c.fs;
      EXPECT_EQ(s.sections[k].q, c.want_q) << c.q;
    }
    // The chain plays the sanitised section: same response as the clean fit.
    const double w = 2 * std::numbers::pi * 700.0 / c.fs;
    // transfer_function gets the raw f, not s, so the two agree only if it applies the same limits
    // itself.
    EXPECT_NEAR(std::abs(transfer_function(f, c.fs, w) - transfer_function(one_section(c.want_fc, c.want_q), c.fs, w)),
                0.0, 1e-12);
  }
  Fit seven;
  seven.count = 7;
  EXPECT_EQ(sanitise(seven, 48000).count, 4u);
  AlignmentChain chain;
  chain.build(seven, 48000);
  EXPECT_EQ(chain.fit().count, 4u);
  EXPECT_EQ(chain.fit(), sanitise(seven, 48000));
}

TEST(AlignmentChain, DefaultIsBitExactAndFlipNegates) {
  AlignmentChain plain, flipped;
  plain.build(Fit{}, 44100);
  Fit f;
  f.flip = true;
  flipped.build(f, 44100);
  for (float x : {0.0f, 1.0f, -0.3333333f, 1e-30f, 123456.0f}) {
    EXPECT_EQ(plain.process(0, x), x);
    EXPECT_EQ(flipped.process(1, x), -x);
  }
}

TEST(AlignmentChain, ChannelsAreIndependentAndBuildClearsState) {
  Fit fit;
  fit.count = 2;
  fit.sections[0] = {100, 1};
  fit.sections[1] = {900, 0.5f};
  AlignmentChain a, b;
  a.build(fit, 48000);
  b.build(fit, 48000);
  // Only channel 0 of a is driven, so any state shared between channels would make its channel 1
  // differ from b's.
  for (int i = 0; i < 100; ++i) a.process(0, std::sin(0.1f * static_cast<float>(i)));
  // channel 1 of a and of b have seen nothing: they answer alike.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a.process(1, i == 0 ? 1.0f : 0.0f), b.process(1, i == 0 ? 1.0f : 0.0f));
  // Channel 0 still holds the sine's state here; rebuilding with the same fit must clear it to
  // match a fresh chain.
  a.build(fit, 48000);
  AlignmentChain fresh;
  fresh.build(fit, 48000);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a.process(0, i == 0 ? 1.0f : 0.0f), fresh.process(0, i == 0 ? 1.0f : 0.0f));
}

TEST(AlignmentChain, BuildAndProcessNeverAllocate) {
  AlignmentChain chain;
  Fit fit;
  fit.count = 4;
  // Counting starts after the chain and fit exist, so it covers build and process on both
  // channels.
  tessel::testing::AllocationCounter allocations;
  chain.build(fit, 96000);
  float acc = 0;
  for (int i = 0; i < 1000; ++i) acc += chain.process(i & 1, 0.5f);
  EXPECT_EQ(allocations.count(), 0u);
  EXPECT_TRUE(std::isfinite(acc));
}

// The engine's two-lane chain plays what the scalar chain plays, channel by channel and bit for bit:
// every section count, flipped or not, with a silent second channel (mono) and after a rebuild.
TEST(StereoChain, MatchesTheScalarChainBitForBit) {
  // The last fit needs sanitising: its count of 7 becomes 4, {NaN, 0} becomes {1000, 0.2} and {5,
  // 100} becomes {30, 4}.
  const Fit fits[] = {
      Fit{}, one_section(1000, 0.7f, true), Fit{2, {{{100, 1}, {900, 0.5f}, {}, {}}}, false},
      Fit{4, {{{60, 0.7f}, {120, 1.5f}, {400, 0.5f}, {2000, 3}}}, true},
      Fit{7, {{{30, 4}, {16000, 0.2f}, {std::numeric_limits<float>::quiet_NaN(), 0}, {5, 100}}}, false}};
  for (const Fit& fit : fits) {
    for (bool mono : {false, true}) {
      SCOPED_TRACE(::testing::Message() << fit.count << " sections, flip " << fit.flip << ", mono " << mono);
      AlignmentChain scalar;
      StereoChain packed;
      scalar.build(fit, 44100);
      packed.build(Fit{1, {{{500, 2}, {}, {}, {}}}, false}, 44100);
      for (int i = 0; i < 10; ++i) {
        float y0, y1;
        packed.process(1, 1, y0, y1);  // state the rebuild must clear
      }
      packed.build(fit, 44100);
      EXPECT_EQ(packed.fit(), scalar.fit());
      for (int i = 0; i < 20000; ++i) {
        // The lanes get different sines, so swapped or mixed lanes would show; a click every 97
        // samples adds sudden steps to the first.
        const float x0 = 0.6f * std::sin(0.011f * static_cast<float>(i)) + (i % 97 == 0 ? 0.4f : 0.0f);
        const float x1 = mono ? 0.0f : 0.5f * std::sin(0.037f * static_cast<float>(i) + 1.0f);
        float y0, y1;
        packed.process(x0, x1, y0, y1);
        // Comparing bit patterns also tells 0.0 from -0.0, which a float comparison treats as
        // equal.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(y0), std::bit_cast<std::uint32_t>(scalar.process(0, x0))) << i;
        // In mono the second lane is checked for silence alone, through fabs because a flip may
        // turn its zeros into -0.0.
        if (!mono)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(y1), std::bit_cast<std::uint32_t>(scalar.process(1, x1))) << i;
        else
          ASSERT_EQ(std::fabs(y1), 0.0f) << i;
      }
    }
  }
}
