// One analysis on measured audio: status, time offset, measured band and the fit decision.
#include "core/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/tests/support/alloc_counter.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/test_signals.h"

using namespace tessel;
using namespace tessel::testing;

namespace {

void feed(AveragedSpectra& spectra, const std::vector<float>& main, const std::vector<float>& side,
          const Settings& settings, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, main.size());
  for (std::size_t i = from; i < to; i += 256)
    spectra.push(main.data() + i, side.data() + i, std::min<std::size_t>(256, to - i), settings);
}

struct Outcome {
  AnalysisReport report;
  Fit fit;
};

// Two seconds of both layers, then one analysis (which also looks at the other layer).
Outcome analyse(float fs, const std::vector<float>& main, const std::vector<float>& side, Settings settings = {},
                AnalysisRequest request = {}, Fit fit = {}) {
  AveragedSpectra spectra(fs);
  feed(spectra, main, side, settings);
  FitProblem problem;
  OtherLayerState other;
  const AnalysisReport report = analyse_spectra(spectra, settings, request, fit, problem, &other);
  return {report, fit};
}

std::vector<float> material(float fs, float seconds, std::uint32_t seed = 1) {
  return sawtooth(55, fs, static_cast<std::size_t>(seconds * fs), 0.3f, 0.05f, seed);
}

}  // namespace

TEST(Analysis, IdenticalLayersMeasureInPhaseWithoutOffset) {
  const float fs = 48000;
  const auto x = material(fs, 2);
  const Outcome run = analyse(fs, x, x);
  EXPECT_EQ(run.report.status, AnalysisStatus::Measuring);
  EXPECT_EQ(run.report.offset_ms, 0.0f);
  EXPECT_NEAR(run.report.offset_confidence, 1.0f, 1e-3f);
  EXPECT_NEAR(run.report.cancellation_cost_db, 0.0f, 1e-3f);
  for (const PhasePoint& p : run.report.points) {
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(p.before_deg, 0.0f, 1e-3f);
  }
}

// The main layer late by 2 ms reads +2 ms (to within one sample) and `Late`; inverted it reads the same
// offset with the phase at 180 degrees; 7 ms lies outside the ±5 ms search and is not found.
TEST(Analysis, TimeOffsetOfALateMainLayer) {
  for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(fs);
    const auto side = material(fs, 2);
    const auto lag = static_cast<std::size_t>(std::lround(0.002 * fs));
    const Outcome late = analyse(fs, delayed(side, lag), side);
    EXPECT_EQ(late.report.status, AnalysisStatus::Late);
    EXPECT_NEAR(late.report.offset_ms, 2.0f, 1000.0f / fs + 1e-4f);
    EXPECT_GT(late.report.offset_confidence, 0.3f);

    const Outcome inverted_late = analyse(fs, inverted(delayed(side, lag)), side);
    EXPECT_EQ(inverted_late.report.offset_ms, late.report.offset_ms);
    const Outcome inverted_only = analyse(fs, inverted(side), side);
    EXPECT_EQ(inverted_only.report.offset_ms, 0.0f);
    EXPECT_EQ(inverted_only.report.status, AnalysisStatus::Measuring);
    for (const PhasePoint& p : inverted_only.report.points) EXPECT_NEAR(std::abs(p.before_deg), 180.0f, 1e-2f);

    const Outcome early = analyse(fs, side, delayed(side, lag));
    EXPECT_NEAR(early.report.offset_ms, -2.0f, 1000.0f / fs + 1e-4f);
    EXPECT_EQ(early.report.status, AnalysisStatus::Measuring);  // only a late main layer is news

    // Late by 7 ms, beyond the search: nothing inside the range stands out, so the confidence is
    // low and the layer does not read late.
    const auto lag7 = static_cast<std::size_t>(std::lround(0.007 * fs));
    const Outcome far = analyse(fs, delayed(side, lag7), side);
    EXPECT_LT(far.report.offset_confidence, 0.1f);
    EXPECT_EQ(far.report.status, AnalysisStatus::Measuring);
    // Late by 7 ms with a weaker copy 3 ms late: the offset is the largest peak inside the range,
    // the echo's, not the stronger one outside it.
    std::vector<float> echoed = delayed(side, lag7);
    const auto lag3 = delayed(side, static_cast<std::size_t>(std::lround(0.003 * fs)));
    for (std::size_t i = 0; i < echoed.size(); ++i) echoed[i] += 0.5f * lag3[i];
    const Outcome echo = analyse(fs, echoed, side);
    EXPECT_NEAR(echo.report.offset_ms, 3.0f, 1000.0f / fs + 1e-4f);
    EXPECT_GT(echo.report.offset_confidence, 0.2f);
  }
}

TEST(Analysis, StatusTellsWhatTheMaterialAllows) {
  const float fs = 48000;
  const std::size_t n = 2 * 48000;
  const auto x = material(fs, 2);
  const std::vector<float> silence(n, 0.0f);
  Noise a(11), b(12);
  std::vector<float> noise_a(n), noise_b(n);
  for (std::size_t i = 0; i < n; ++i) noise_a[i] = 0.2f * a.next(), noise_b[i] = 0.2f * b.next();

  EXPECT_EQ(analyse(fs, x, silence).report.status, AnalysisStatus::SidechainSilent);
  EXPECT_EQ(analyse(fs, silence, silence).report.status, AnalysisStatus::SidechainSilent);
  EXPECT_EQ(analyse(fs, silence, x).report.status, AnalysisStatus::UnderGate);  // sidechain present, main gated

  // Unrelated noises: no fit even when one is asked for.
  const Outcome unrelated = analyse(fs, noise_a, noise_b, {}, {true, 0.1f});
  EXPECT_EQ(unrelated.report.status, AnalysisStatus::Unrelated);
  EXPECT_FALSE(unrelated.report.fit_changed);
  EXPECT_EQ(unrelated.fit, Fit{});

  // Fewer than 8 frames: Listening while frames pass the gate, UnderGate once the latest is gated.
  AveragedSpectra spectra(fs);
  Settings settings;
  FitProblem problem;
  Fit fit;
  const std::size_t first_frames = 4096 + 5 * 2048;  // 6 frames
  feed(spectra, x, x, settings, 0, first_frames);
  EXPECT_EQ(analyse_spectra(spectra, settings, {}, fit, problem).status, AnalysisStatus::Listening);
  std::vector<float> quiet_tail = x;
  for (std::size_t i = first_frames; i < n; ++i) quiet_tail[i] *= 1e-4f;
  feed(spectra, quiet_tail, x, settings, first_frames, first_frames + 2 * 4096);
  EXPECT_EQ(spectra.frames(), 7u);  // the first frame over the step still holds loud audio
  EXPECT_EQ(analyse_spectra(spectra, settings, {}, fit, problem).status, AnalysisStatus::UnderGate);
  // With 8 frames measured the gate no longer changes the status.
  AveragedSpectra measured(fs);
  feed(measured, x, x, settings, 0, 4096 + 8 * 2048);
  feed(measured, quiet_tail, x, settings, 4096 + 8 * 2048, n);
  EXPECT_TRUE(measured.gated());
  EXPECT_EQ(analyse_spectra(measured, settings, {}, fit, problem).status, AnalysisStatus::Measuring);
}

TEST(Analysis, MeasuredBandIsLimitedByTheSampleRate) {
  const struct {
    float fs, low, high, want_low, want_high;
  } cases[] = {
      {48000, 60, 6000, 60, 6000},   {8000, 60, 12000, 60, 3600},  // High above 0.45·fs
      {8000, 400, 12000, 400, 3600}, {8000, 400, 1000, 400, 1000}, {22050, 400, 12000, 400, 9922.5f},
  };
  for (const auto& c : cases) {
    const MeasuredBand band = measured_band(c.low, c.high, c.fs);
    EXPECT_FLOAT_EQ(band.low, c.want_low);
    EXPECT_FLOAT_EQ(band.high, c.want_high);
  }
  // Low above half of the limited High is lowered to it.
  const MeasuredBand lowered = measured_band(400, 1000, 1000);
  EXPECT_FLOAT_EQ(lowered.high, 450);
  EXPECT_FLOAT_EQ(lowered.low, 225);
  Settings s;
  s.low = 400;
  s.high = 12000;
  const auto x = material(8000, 2);
  const Outcome run = analyse(8000, x, x, s);
  EXPECT_FLOAT_EQ(run.report.band_low_hz, 400);
  EXPECT_FLOAT_EQ(run.report.band_high_hz, 3600);
}

// A sidechain through a known section: the analysis with a fit takes the search's candidate, and the
// next one keeps it; without a fit request nothing changes.
TEST(Analysis, AcceptedFitsReplaceTheCurrentOneOnce) {
  const float fs = 48000;
  const auto x = material(fs, 3);
  const Fit lag = make_fit({{250, 0.8f}});
  const auto side = through_chain(x, lag, fs);
  AveragedSpectra spectra(fs);
  Settings settings;
  feed(spectra, x, side, settings);
  FitProblem problem;
  Fit fit;
  const AnalysisReport no_fit = analyse_spectra(spectra, settings, {false, 0.3f}, fit, problem);
  EXPECT_FALSE(no_fit.fit_changed);
  EXPECT_EQ(fit, Fit{});
  EXPECT_GT(no_fit.cancellation_cost_db, 1.0f);
  EXPECT_EQ(no_fit.recovered_db, 0.0f);

  const AnalysisReport first = analyse_spectra(spectra, settings, {true, 0.3f}, fit, problem);
  EXPECT_TRUE(first.fit_changed);
  EXPECT_EQ(first.fit, fit);
  EXPECT_EQ(fit.count, 1u);
  EXPECT_NEAR(fit.sections[0].fc, 250, 10);
  EXPECT_GT(first.recovered_db, 0.9f * first.cancellation_cost_db);

  tessel::testing::AllocationCounter counter;
  const AnalysisReport second = analyse_spectra(spectra, settings, {true, 0.1f}, fit, problem);
  EXPECT_EQ(counter.count(), 0u);  // the band storage is reused
  EXPECT_FALSE(second.fit_changed);
  EXPECT_EQ(second.fit, first.fit);
}
