#include "core/fit_objective.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/fit_acceptance.h"
#include "core/tests/support/alloc_counter.h"
#include "core/tests/support/fit_problems.h"

using namespace tessel;
using tessel::testing::BandShape;
using tessel::testing::formula_problem;
using tessel::testing::make_fit;

namespace {

struct Reference {
  double j;
  bool flip;
};

// The objective's definition evaluated in 64-bit, with the sections' response taken from the chain's
// own transfer function at each band's angle.
Reference reference_objective(const FitProblem& p, const std::vector<float>& params) {
  const double sr = p.sample_rate, ln_max = std::log(0.45 * sr);
  Fit fit;
  double penalty = 0;
  for (std::size_t i = 0; i + 1 < params.size(); i += 2) {
    const double x = params[i], y = params[i + 1];
    fit.sections[fit.count++] = {static_cast<float>(std::exp(std::clamp(x, std::log(30.0), ln_max))),
                                 static_cast<float>(std::exp(std::clamp(y, std::log(0.2), std::log(4.0))))};
    penalty += std::max(0.0, std::log(30.0) - x) + std::max(0.0, x - ln_max) + std::max(0.0, std::log(0.2) - y) +
               std::max(0.0, y - std::log(4.0));
  }
  double s = 0, r[REPORT_BANDS] = {}, w[REPORT_BANDS] = {};
  for (std::size_t b = 0; b < p.bands.size(); ++b) {
    const FitBand band = p.bands[b];
    const auto h = transfer_function(fit, p.sample_rate, std::atan2(band.sin_w, band.cos_w));
    const std::complex<double> coherent(band.coherent.real(), band.coherent.imag());
    const std::complex<double> cross(band.cross.real(), band.cross.imag());
    s += (h * coherent).real() * band.weight;
    r[band.report_band] += (h * cross).real();
    w[band.report_band] += band.power;
  }
  const bool flip = s < 0;
  double g = penalty * penalty;
  for (std::size_t k = 0; k < REPORT_BANDS; ++k) {
    const double dry = p.dry_power[k];
    if (!(dry > 0)) continue;
    const double loss = 10 * std::log10(dry / std::max((flip ? -2 : 2) * r[k] + w[k], 1e-6 * dry));
    if (loss > 1) g += 0.05 * (loss - 1) * (loss - 1);
  }
  return {std::abs(s) / p.total_weight - g, flip};
}

std::vector<float> params_of(const Fit& fit) {
  std::vector<float> v;
  for (std::size_t i = 0; i < fit.count; ++i) {
    v.push_back(std::log(fit.sections[i].fc));
    v.push_back(std::log(fit.sections[i].q));
  }
  return v;
}

// In phase but incoherent below 100 Hz, coherent and nearly inverted above: the flip the coherent
// bands ask for costs the lowest bands level.
FitProblem mixed_problem(float fs) {
  return formula_problem(fs, 60, 6000, [](float f) {
    const float p = tessel::testing::bass_power(f);
    return BandShape{f < 100 ? std::complex<float>(0.9f * p, 0.2f * p) : std::complex<float>(-0.8f * p, 0.3f * p),
                     2.1f * p, f >= 100};
  });
}

}  // namespace

TEST(FitObjective, MatchesA64BitEvaluationOfItsDefinition) {
  const Fit lag3 = make_fit({{90, 0.8f}, {400, 1.7f}, {2500, 0.6f}});
  const FitProblem problems[] = {
      tessel::testing::sidechain_through(lag3, 48000),
      tessel::testing::main_through(make_fit({{200, 0.7f}}, true), 44100, 40, 8000),
      mixed_problem(96000),
  };
  const std::vector<float> vectors[] = {
      {},
      params_of(make_fit({{300, 1}})),
      params_of(make_fit({{90, 0.8f}, {400, 1.7f}})),
      params_of(lag3),
      params_of(make_fit({{70, 0.3f}, {150, 3}, {1000, 0.9f}, {5000, 2}})),
      {std::log(20.0f), std::log(0.1f), std::log(30000.0f), std::log(9.0f)},  // outside every limit
  };
  for (const FitProblem& p : problems) {
    for (const auto& v : vectors) {
      const ObjectiveValue got = objective(p, v);
      const Reference want = reference_objective(p, v);
      EXPECT_EQ(got.flip, want.flip);
      EXPECT_NEAR(got.j, want.j, 2e-3 * std::max(1.0, std::abs(want.j))) << "sr " << p.sample_rate << " n " << v.size();
    }
  }
  // The true lag gives an objective of about 1.
  EXPECT_NEAR(objective(problems[0], params_of(lag3)).j, 1.0f, 1e-3f);
}

TEST(FitObjective, InvertedLayersFlipWithoutSections) {
  const FitProblem p = formula_problem(48000, 60, 6000, [](float f) {
    const float power = tessel::testing::bass_power(f);
    return BandShape{{-power, 0}, 2.2f * power};
  });
  const ObjectiveValue v = objective(p, {});
  EXPECT_TRUE(v.flip);
  EXPECT_NEAR(v.j, 1.0f, 1e-5f);  // every band flipped into phase, nothing lost: G = 0
}

// Without sections J is |Σ Re(coherent)·weight| / total_weight less the loss penalty of the flip alone.
TEST(FitObjective, EmptyVectorIsTheMeanAlignmentLessTheFlipsLoss) {
  const FitProblem p = mixed_problem(48000);
  double s = 0, r[REPORT_BANDS] = {}, w[REPORT_BANDS] = {};
  for (std::size_t b = 0; b < p.bands.size(); ++b) {
    s += double(p.bands.coherent_re[b]) * p.bands.weight[b];
    r[p.bands.report_band[b]] += p.bands.cross_re[b];
    w[p.bands.report_band[b]] += p.bands.power[b];
  }
  ASSERT_LT(s, 0);  // inverted on balance
  double g = 0;
  int penalised = 0;
  for (std::size_t k = 0; k < REPORT_BANDS; ++k) {
    if (!(p.dry_power[k] > 0)) continue;
    const double loss = 10 * std::log10(p.dry_power[k] / std::max(-2 * r[k] + w[k], 1e-6 * p.dry_power[k]));
    if (loss > 1) g += 0.05 * (loss - 1) * (loss - 1), ++penalised;
  }
  ASSERT_GT(penalised, 0);  // the flip costs the low bands level
  const ObjectiveValue v = objective(p, {});
  EXPECT_TRUE(v.flip);
  EXPECT_NEAR(v.j, std::abs(s) / p.total_weight - g, 1e-4 * std::abs(g));
}

// Outside the box the filter stays at the limit and J drops by the squared distance.
TEST(FitObjective, ParametersOutsideTheLimitsCostTheSquaredDistance) {
  const float fs = 48000;
  const FitProblem p = tessel::testing::sidechain_through(make_fit({{300, 1}}), fs);
  const float ln_fc_max = std::log(0.45f * fs);
  const struct {
    std::vector<float> outside, at_limit;
    float distance;
  } cases[] = {
      {{LN_FC_MIN - 0.5f, 0.0f}, {LN_FC_MIN, 0.0f}, 0.5f},
      {{ln_fc_max + 0.3f, 0.0f}, {ln_fc_max, 0.0f}, 0.3f},
      {{std::log(300.0f), LN_Q_MIN - 1.0f}, {std::log(300.0f), LN_Q_MIN}, 1.0f},
      {{std::log(300.0f), LN_Q_MAX + 0.2f}, {std::log(300.0f), LN_Q_MAX}, 0.2f},
      {{LN_FC_MIN - 0.5f, 0.0f, std::log(900.0f), LN_Q_MAX + 0.2f},
       {LN_FC_MIN, 0.0f, std::log(900.0f), LN_Q_MAX},
       0.7f},
  };
  for (const auto& c : cases) {
    const SectionCoefficients out = params_to_coefficients(c.outside, fs);
    EXPECT_NEAR(out.penalty, c.distance, 1e-6f);
    EXPECT_NEAR(objective(p, c.outside).j, objective(p, c.at_limit).j - c.distance * c.distance, 1e-5f);
  }
  // A NaN parameter lands on the lower limit without a penalty.
  const SectionCoefficients nan = params_to_coefficients(std::vector<float>{NAN, NAN}, fs);
  const AllpassCoefficients low = allpass_coefficients(30, 0.2f, fs);
  EXPECT_EQ(nan.sections[0].a1, low.a1);
  EXPECT_EQ(nan.sections[0].a2, low.a2);
  EXPECT_EQ(nan.penalty, 0.0f);
}

TEST(FitObjective, EvaluationAllocatesNothing) {
  const FitProblem p = mixed_problem(48000);
  const auto v = params_of(make_fit({{70, 0.3f}, {150, 3}, {1000, 0.9f}, {5000, 2}}));
  tessel::testing::AllocationCounter counter;
  float sink = 0;
  for (int i = 0; i < 10; ++i) sink += objective(p, v).j;
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_TRUE(std::isfinite(sink));
}

TEST(BandPowers, AreTheAlignedSumsPowerPerReportBand) {
  const FitProblem p = mixed_problem(48000);
  EXPECT_EQ(band_powers(p, Fit{}), p.dry_power);
  for (const Fit& fit : {make_fit({}, true), make_fit({{120, 0.6f}, {800, 2}}, true), make_fit({{300, 1}})}) {
    double want[REPORT_BANDS] = {};
    for (std::size_t b = 0; b < p.bands.size(); ++b) {
      const FitBand band = p.bands[b];
      const auto h = transfer_function(fit, p.sample_rate, std::atan2(band.sin_w, band.cos_w));
      want[band.report_band] +=
          2 * (h * std::complex<double>(band.cross.real(), band.cross.imag())).real() + band.power;
    }
    const BandPowers got = band_powers(p, fit);
    for (std::size_t r = 0; r < REPORT_BANDS; ++r) EXPECT_NEAR(got[r], want[r], 1e-3 * std::abs(p.dry_power[r]) + 1e-3);
  }
  // Sections beyond count change nothing.
  Fit hidden = make_fit({{300, 1}});
  hidden.sections[2] = {5000, 3};
  EXPECT_EQ(band_powers(p, hidden), band_powers(p, make_fit({{300, 1}})));
}

TEST(FitScore, IsTheMeanDbChangeOverTheBandsThatCarryPower) {
  FitProblem p;
  p.dry_power = {1000, 0.1f, 0, 500, 0, 0, 0, 0, 0, 0};  // 0.1 is at the 1/10000 floor: not counted
  const BandPowers a = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const struct {
    BandPowers a, b;
    float score;
  } cases[] = {
      {a, a, 0.0f},
      {a, {2, 100, 100, 1, 1, 1, 1, 1, 1, 1}, 10 * std::log10(2.0f) / 2},
      {a, {2, 1, 1, 2, 1, 1, 1, 1, 1, 1}, 10 * std::log10(2.0f)},
      {a, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, -30.0f},  // one band floored at -60 dB
      {{0, 1, 1, 0, 1, 1, 1, 1, 1, 1}, a, 0.0f},    // no reference power: nothing counts
      {{1, 1, 1, -1, 1, 1, 1, 1, 1, 1}, {1e-9f, 1, 1, 5, 1, 1, 1, 1, 1, 1}, -60.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(fit_score(p, c.a, c.b), c.score, 1e-5f);
  FitProblem single;
  single.dry_power = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_NEAR(fit_score(single, a, {5, 5, 5, 5, 5, 5, 5, 0.5f, 5, 5}), -3.0103f, 1e-4f);
}

TEST(Accept, TakesOnlyAClearlyLouderDifferentFit) {
  const float fs = 48000;
  const Fit truth = make_fit({{250, 0.9f}, {1800, 1.4f}});
  const FitProblem p = tessel::testing::sidechain_through(truth, fs);
  const Fit current{};
  const float gain = fit_score(p, band_powers(p, current), band_powers(p, truth));
  ASSERT_GT(gain, 0.5f);
  EXPECT_TRUE(accept(p, current, truth, 0.3f, 4));
  EXPECT_TRUE(accept(p, current, truth, gain, 4));
  EXPECT_FALSE(accept(p, current, truth, std::nextafter(gain, 100.0f), 4));
  EXPECT_FALSE(accept(p, truth, truth, -100.0f, 4));  // the same fit is never sent again
  EXPECT_FALSE(accept(p, truth, current, 0.1f, 4));   // worse
  // Differing only beyond count: a different record with the same sound, never taken at a positive threshold.
  Fit same_sound = truth;
  same_sound.sections[3] = {700, 2};
  EXPECT_FALSE(accept(p, truth, same_sound, 0.1f, 4));
  EXPECT_TRUE(accept(p, truth, same_sound, 0.0f, 4));
  // A non-finite score never replaces the fit.
  FitProblem broken = p;
  broken.bands.power[3] = std::numeric_limits<float>::infinity();  // dry_power left finite
  EXPECT_FALSE(std::isfinite(fit_score(broken, band_powers(broken, current), band_powers(broken, truth))));
  EXPECT_FALSE(accept(broken, current, truth, -1000.0f, 4));
}

// Sections lowered below the current fit's count: that fit is no longer the one to beat, so a
// smaller candidate replaces it even though it makes the sum quieter; within the setting it must
// still win by the threshold.
TEST(Accept, AFitLargerThanSectionsAllowsIsNoLongerTheOneToBeat) {
  const float fs = 48000;
  const Fit truth = make_fit({{250, 0.9f}, {1800, 1.4f}});
  const FitProblem p = tessel::testing::sidechain_through(truth, fs);
  const Fit smaller = make_fit({{250, 0.9f}});
  ASSERT_LT(fit_score(p, band_powers(p, truth), band_powers(p, smaller)), -0.3f);
  EXPECT_FALSE(accept(p, truth, smaller, 0.3f, 2));
  EXPECT_TRUE(accept(p, truth, smaller, 0.3f, 1));
  EXPECT_TRUE(accept(p, truth, Fit{}, 0.1f, 1));
  EXPECT_FALSE(accept(p, truth, truth, 0.3f, 1));  // never the same record again
  FitProblem broken = p;
  broken.bands.power[3] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(accept(broken, truth, smaller, 0.3f, 1));  // nor one judged on non-finite spectra
}
