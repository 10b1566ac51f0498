/*
 * Checks how a frequency maps to its report band, how per-band values add up to a problem's
 * totals, and how averaged spectra are grouped into bands. Hand-filled bands go through
 * finish_fit_problem, so the expected sums can be worked out on paper. Noise is instead pushed
 * block by block into AveragedSpectra, and build_fit_problem then turns the averages into bands.
 * coherent_share reads the result of either route.
 */
#include "core/fit_problem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/averaged_spectra.h"
#include "core/tests/support/test_signals.h"

using namespace tessel;
using namespace tessel::testing;

// Neighbouring edges differ by a factor of 400^(1/10), about 1.82, so the first inner edge is near
// 54.6 Hz. Frequencies outside the range clamp to the end bands, and NaN goes to band 0.
TEST(ReportBands, TenLogarithmicBandsFrom30HzTo12kHz) {
  const struct {
    float f;
    std::uint32_t band;
  } cases[] = {
      // Just below and above each edge 30·400^(k/10).
      {0, 0},     {20, 0},     {30, 0},     {54.4f, 0},  {54.8f, 1},  {99.1f, 1},
      {99.7f, 2}, {180.5f, 2}, {181.5f, 3}, {328.6f, 3}, {330.5f, 4}, {598, 4},
      {602, 5},   {1089, 5},   {1095, 6},   {1983, 6},   {1994, 7},   {3610, 7},
      {3631, 8},  {6572, 8},   {6611, 9},   {12000, 9},  {24000, 9},  {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(report_band(c.f), c.band) << c.f;
}

TEST(FitProblem, DryPowerAndTotalWeightSumTheBands) {
  FitProblem p;
  FitBand a, b, c;
  a.cross = {1, 2}, a.coherent = {1, 2}, a.power = 10, a.weight = 0.01f, a.report_band = 2;
  b.cross = {-3, 0}, b.coherent = {}, b.power = 8, b.weight = 0.005f, b.report_band = 2;
  c.cross = {0, 4}, c.coherent = {3, 4}, c.power = 9, c.weight = 0.001f, c.report_band = 5;
  for (const FitBand& band : {a, b, c}) p.bands.push_back(band);
  // Runs after the last push_back, because the totals are sums over the bands present.
  finish_fit_problem(p);
  // Each band adds 2·Re(cross) + power: a gives 12 and b gives 2, which share report band 2. Band
  // c gives 9, not 15, because the dry sum uses cross and not coherent.
  const std::array<float, REPORT_BANDS> dry = {0, 0, 2 + 10 - 6 + 8, 0, 0, 9, 0, 0, 0, 0};
  EXPECT_EQ(p.dry_power, dry);
  // The total weighs |coherent| instead, so b adds nothing and c adds 5 · 0.001.
  EXPECT_FLOAT_EQ(p.total_weight, std::sqrt(5.0f) * 0.01f + 5 * 0.001f);
  EXPECT_EQ(p.bands[1].cross, b.cross);
  EXPECT_EQ(p.bands[2].coherent, c.coherent);
  // Share: |coherent|/|cross| weighted by |cross|·weight; the middle band has none.
  const CoherentShare share = coherent_share(p);
  const float w = std::sqrt(5.0f) * 0.01f + 3 * 0.005f + 4 * 0.001f;
  EXPECT_FLOAT_EQ(share.weight, w);
  EXPECT_FLOAT_EQ(share.share, (std::sqrt(5.0f) * 0.01f + 4 * 0.001f * 5 / 4) / w);
}

// Measured broadband layers: the groups are 1/32 octave wide from Low, every bin between Low and High
// lands in exactly one, and the angles belong to each group's first bin.
TEST(FitProblem, BinsAreGroupedIn32ndsOfAnOctaveFromLow) {
  const float fs = 48000;
  AveragedSpectra spectra(fs);
  const std::size_t n = spectra.fft_size();
  const auto x = band_noise(25, 20000, fs, 2 * 48000, 0.2f, 3);
  const auto y = band_noise(25, 20000, fs, 2 * 48000, 0.2f, 4);
  std::vector<float> side(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) side[i] = x[i] + 0.5f * y[i];  // related, not identical
  Settings settings;
  for (std::size_t i = 0; i + 256 <= x.size(); i += 256) spectra.push(&x[i], &side[i], 256, settings);
  const MeasuredBand band{60, 6000};
  FitProblem p;
  build_fit_problem(spectra, band, p);

  const double bin = double(fs) / n;
  std::size_t expected_bands = 0;
  long last_group = -1;
  std::complex<double> cross_sum = 0;
  double power_sum = 0;
  for (std::size_t k = 1; k <= n / 2; ++k) {
    const double f = k * bin;
    // Both limits are inclusive.
    if (f < band.low || f > band.high) continue;
    // An octave above Low, 120 Hz, starts group 32. Near 60 Hz a group is only about 1.3 Hz wide,
    // less than the bin spacing, so many groups hold no bin; counting changes of group leaves
    // those out.
    const long group = static_cast<long>(std::floor(32 * std::log2(f / band.low)));
    if (group != last_group) ++expected_bands, last_group = group;
    cross_sum += std::complex<double>(spectra.cross()[k].real(), spectra.cross()[k].imag());
    power_sum += spectra.main_power()[k] + spectra.side_power()[k];
  }
  ASSERT_EQ(p.bands.size(), expected_bands);
  // The weight is 1/f, so its inverse gives back the band's frequency.
  EXPECT_NEAR(1.0f / p.bands.weight[0], 6 * bin, 1e-3);  // the first bin at or above 60 Hz
  std::complex<double> got_cross = 0;
  double got_power = 0;
  for (std::size_t i = 0; i < p.bands.size(); ++i) {
    const FitBand b = p.bands[i];
    const double f = 1.0 / b.weight;
    if (i > 0) {
      EXPECT_GT(f, 1.0 / p.bands.weight[i - 1]);
    }
    // remainder measures the signed distance to the nearest whole bin, so a ratio rounded slightly
    // below an integer passes too.
    EXPECT_NEAR(std::remainder(f / bin, 1.0), 0.0, 1e-3);  // a bin's frequency
    EXPECT_NEAR(b.cos_w, std::cos(2 * std::numbers::pi * f / fs), 1e-5);
    EXPECT_NEAR(b.sin_2w, std::sin(4 * std::numbers::pi * f / fs), 1e-5);
    EXPECT_EQ(b.report_band, report_band(static_cast<float>(f)));
    got_cross += std::complex<double>(b.cross.real(), b.cross.imag());
    got_power += b.power;
  }
  // Equal totals show that no bin was dropped or counted twice; the tolerance scales with the sum.
  EXPECT_LT(std::abs(got_cross - cross_sum), 1e-4 * std::abs(cross_sum));
  EXPECT_NEAR(got_power, power_sum, 1e-4 * power_sum);
  // Strongly related layers: nearly every bin passes the coherence test.
  EXPECT_GT(coherent_share(p).share, 0.9f);
}

TEST(FitProblem, CoherentShareSeparatesRelatedFromUnrelatedLayers) {
  const float fs = 44100;
  const std::size_t frames = 3 * 44100;
  const auto a = band_noise(25, 15000, fs, frames, 0.2f, 5);
  const auto b = band_noise(25, 15000, fs, frames, 0.2f, 6);
  const struct {
    const std::vector<float>& side;
    bool related;
  } cases[] = {{a, true}, {b, false}};
  for (const auto& c : cases) {
    AveragedSpectra spectra(fs);
    Settings settings;
    // Only whole blocks are pushed: 132300 frames make 516 blocks, and the last 204 frames are
    // left out.
    for (std::size_t i = 0; i + 256 <= frames; i += 256) spectra.push(&a[i], &c.side[i], 256, settings);
    FitProblem p;
    build_fit_problem(spectra, {60, 6000}, p);
    const CoherentShare share = coherent_share(p);
    if (c.related) {
      EXPECT_NEAR(share.share, 1.0f, 1e-5f);
      for (std::size_t i = 0; i < p.bands.size(); ++i) EXPECT_EQ(p.bands[i].coherent, p.bands[i].cross);
    } else {
      EXPECT_LT(share.share, 0.3f);
    }
  }
}
