#include "core/report_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/analysis.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/test_signals.h"

using namespace tessel;
using namespace tessel::testing;

namespace {

struct Measured {
  explicit Measured(float fs) : spectra(fs) {}
  AveragedSpectra spectra;
  FitProblem problem;
  MeasuredBand band;
};

// Both layers measured for `seconds`, and the fit problem for Low..High.
std::unique_ptr<Measured> measure(float fs, const std::vector<float>& main, const std::vector<float>& side,
                                  float low = 60, float high = 6000) {
  auto m = std::make_unique<Measured>(fs);
  Settings settings;
  for (std::size_t i = 0; i + 256 <= main.size(); i += 256) m->spectra.push(&main[i], &side[i], 256, settings);
  m->band = measured_band(low, high, fs);
  build_fit_problem(m->spectra, m->band, m->problem);
  return m;
}

AnalysisReport report_for(const Measured& m, const Fit& fit) {
  ReportInputs in;
  in.band = m.band;
  in.fit = fit;
  return build_report(m.spectra, m.problem, in);
}

std::vector<float> broadband(float fs, float seconds, std::uint32_t seed) {
  return band_noise(25, 0.49f * fs, fs, static_cast<std::size_t>(seconds * fs), 0.2f, seed);
}

const Fit TWO = make_fit({{150, 0.8f}, {1200, 2}});

}  // namespace

TEST(Report, BeforeAnyFrameEverythingIsInvalidButTheDelaySpread) {
  AveragedSpectra spectra(48000);
  FitProblem problem;
  const MeasuredBand band = measured_band(60, 6000, 48000);
  build_fit_problem(spectra, band, problem);
  ReportInputs in;
  in.band = band;
  in.fit = TWO;
  in.status = AnalysisStatus::SidechainSilent;
  const AnalysisReport r = build_report(spectra, problem, in);
  for (const PhasePoint& p : r.points) {
    EXPECT_FALSE(p.valid);
    EXPECT_EQ(p.before_deg, 0.0f);
    EXPECT_EQ(p.after_deg, 0.0f);
    EXPECT_EQ(p.chain_deg, 0.0f);
    EXPECT_EQ(p.coherence, 0.0f);
  }
  for (const BandLevel& b : r.bands) {
    EXPECT_FALSE(b.valid);
    EXPECT_EQ(b.dry_db, 0.0f);
    EXPECT_EQ(b.aligned_db, 0.0f);
  }
  EXPECT_EQ(r.cancellation_cost_db, 0.0f);
  EXPECT_EQ(r.recovered_db, 0.0f);
  EXPECT_EQ(r.offset_ms, 0.0f);
  EXPECT_EQ(r.frames, 0u);
  EXPECT_EQ(r.status, AnalysisStatus::SidechainSilent);
  EXPECT_GT(r.delay_spread_ms, 0.1f);
  EXPECT_EQ(r.delay_spread_ms, delay_spread_ms(TWO, 48000));
  EXPECT_EQ(r.fit, TWO);
  EXPECT_FLOAT_EQ(r.band_low_hz, 60);
  EXPECT_FLOAT_EQ(r.band_high_hz, 6000);
}

// Without sections the chain does nothing but the polarity: after equals before (or is turned by 180
// degrees), the aligned levels equal the dry ones, nothing is recovered and the delay spread is 0.
TEST(Report, PolarityOnlyFits) {
  const float fs = 48000;
  const auto side = broadband(fs, 2, 1);
  const auto m = measure(fs, delayed(side, 12), side);
  const AnalysisReport plain = report_for(*m, Fit{});
  EXPECT_EQ(plain.recovered_db, 0.0f);
  EXPECT_EQ(plain.delay_spread_ms, 0.0f);
  int valid = 0;
  for (const PhasePoint& p : plain.points) {
    if (!p.valid) continue;
    ++valid;
    EXPECT_EQ(p.chain_deg, 0.0f);
    EXPECT_EQ(p.after_deg, p.before_deg);
  }
  EXPECT_EQ(valid, 96);
  for (const BandLevel& b : plain.bands) {
    EXPECT_TRUE(b.valid);
    EXPECT_EQ(b.aligned_db, b.dry_db);
  }
  const AnalysisReport flipped = report_for(*m, make_fit({}, true));
  EXPECT_EQ(flipped.delay_spread_ms, 0.0f);
  for (const PhasePoint& p : flipped.points) EXPECT_FLOAT_EQ(p.chain_deg, 180.0f);
}

TEST(Report, IdenticalLayersAreAPerfectSum) {
  const float fs = 44100;
  const auto x = broadband(fs, 2, 2);
  const AnalysisReport r = report_for(*measure(fs, x, x), Fit{});
  for (const PhasePoint& p : r.points) {
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(p.before_deg, 0.0f, 1e-3f);  // the packed transform separates the layers to rounding
    EXPECT_NEAR(p.coherence, 1.0f, 1e-5f);
  }
  for (const BandLevel& b : r.bands) {
    ASSERT_TRUE(b.valid);
    EXPECT_NEAR(b.dry_db, 0.0f, 1e-5f);
    EXPECT_NEAR(b.coherence, 1.0f, 1e-5f);
  }
  EXPECT_NEAR(r.cancellation_cost_db, 0.0f, 1e-5f);
}

// Against what a delay does to a sum: main = side delayed by d gives a phase of -360·f·d/fs and a sum
// of |1 + e^(-j2πfd/fs)|²/4 of a perfect one; the chain's own phase is that of the 64-bit transfer
// function.
TEST(Report, PhaseCurvesAndLevelsFollowTheLayersRelation) {
  const float fs = 48000;
  const std::size_t d = 24;  // 0.5 ms
  const auto side = broadband(fs, 3, 3);
  const auto m = measure(fs, delayed(side, d), side);
  const AnalysisReport r = report_for(*m, TWO);
  for (std::size_t i = 0; i < PHASE_POINTS; ++i) {
    const PhasePoint& p = r.points[i];
    const double f = phase_point_hz(i);
    if (f > 600) break;  // the 1/12-octave smoothing blurs a fast-turning phase higher up
    double want = std::remainder(-360.0 * f * double(d) / fs, 360.0);
    EXPECT_NEAR(std::remainder(p.before_deg - want, 360.0), 0.0, 3.0) << f;
    const double chain = std::arg(transfer_function(TWO, fs, 2 * std::numbers::pi * f / fs)) * 180 / std::numbers::pi;
    EXPECT_NEAR(std::remainder(p.chain_deg - chain, 360.0), 0.0, 0.05) << f;
    EXPECT_NEAR(std::remainder(p.after_deg - p.before_deg - p.chain_deg, 360.0), 0.0, 0.01) << f;
  }
  // Report band 3 (181 to 330 Hz): the sum of two layers 0.5 ms apart, averaged over the band.
  double sum = 0;
  int count = 0;
  for (double f = 181; f < 330; f += 0.5, ++count)
    sum += std::norm(1.0 + std::polar(1.0, -2 * std::numbers::pi * f * d / fs)) / 4;
  EXPECT_NEAR(r.bands[3].dry_db, 10 * std::log10(sum / count), 0.3);
  EXPECT_NEAR(r.bands[3].coherence, 1.0f, 0.01f);
}

TEST(Report, DelaySpreadIsTheRangeOfTheGroupDelayFrom500HzTo4kHz) {
  for (const float fs : {8000.0f, 48000.0f}) {
    for (const Fit& fit : {make_fit({{1000, 2}}), TWO, make_fit({{60, 0.5f}, {700, 4}, {3000, 1}, {5000, 0.3f}})}) {
      const double top = std::min(0.45 * fs, 4000.0);
      double lo = 1e9, hi = -1e9;
      for (int i = 0; i < 64; ++i) {
        const double g = 500 * std::pow(top / 500, i / 63.0), w = 2 * std::numbers::pi * g / fs, dw = 1e-6;
        const double tau =
            -std::arg(transfer_function(fit, fs, w + dw) / transfer_function(fit, fs, w - dw)) / (2 * dw) / fs;
        lo = std::min(lo, tau), hi = std::max(hi, tau);
      }
      EXPECT_NEAR(delay_spread_ms(fit, fs), (hi - lo) * 1000, 0.002 * (hi - lo) * 1000 + 1e-4);
    }
  }
}

// With broadband layers every point up to 0.45·fs is valid and none above: at 8 kHz those above
// 3600 Hz, at 44.1 kHz and above all 96.
TEST(Report, PointsAboveTheRatesLimitAreInvalid) {
  for (const float fs : {8000.0f, 44100.0f, 96000.0f}) {
    const auto x = broadband(fs, 2, 4);
    const AnalysisReport r = report_for(*measure(fs, x, x), Fit{});
    for (std::size_t i = 0; i < PHASE_POINTS; ++i)
      EXPECT_EQ(r.points[i].valid, phase_point_hz(i) <= 0.45f * fs) << fs << " Hz, point " << i;
  }
  EXPECT_FLOAT_EQ(phase_point_hz(0), 30);
  EXPECT_NEAR(phase_point_hz(95), 12000, 0.01);
}

// Band levels use every bin from 20 Hz; the cancellation cost and the recovered level only the
// measured band.
TEST(Report, BandLevelsCoverTheWholeSpectrumScoresOnlyTheMeasuredBand) {
  const float fs = 48000;
  const auto side = broadband(fs, 2, 5);
  const auto main = delayed(side, 48);
  const auto wide = measure(fs, main, side, 60, 6000);
  const auto narrow = measure(fs, main, side, 400, 6000);
  const AnalysisReport a = report_for(*wide, TWO), b = report_for(*narrow, TWO);
  for (std::size_t r = 0; r < REPORT_BANDS; ++r) {
    EXPECT_TRUE(b.bands[r].valid);
    EXPECT_EQ(a.bands[r].dry_db, b.bands[r].dry_db);
    EXPECT_EQ(a.bands[r].aligned_db, b.bands[r].aligned_db);
  }
  EXPECT_NE(a.cancellation_cost_db, b.cancellation_cost_db);
  EXPECT_NE(a.recovered_db, b.recovered_db);
}
