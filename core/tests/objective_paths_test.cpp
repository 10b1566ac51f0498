// The fast objective against the old path kept as reference_objective: the same J and flip bit for
// bit on every instruction set, and searches that go exactly the same way on either.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/averaged_spectra.h"
#include "core/fit_objective.h"
#include "core/fit_search.h"
#include "core/reference_objective.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/test_signals.h"

using namespace tessel;
using namespace tessel::testing;

namespace {

struct Path {
  const char* name;
  ObjectiveFunction evaluate;
};

// The paths this processor runs: the run-time choice, and each instruction set by name.
std::vector<Path> paths() {
  std::vector<Path> out = {{"chosen", objective}, {"sse2", objective_sse2}};
  if (avx2_supported()) out.push_back({"avx2", objective_avx2});
  static const bool told = [] {
    std::printf("objective paths: sse2%s\n", avx2_supported() ? " and avx2 (chosen)" : " (chosen)");
    return true;
  }();
  (void)told;
  return out;
}

// Random spectra over `bands` bands: crosses of any phase, some bands incoherent, report bands in
// order with an occasional step back, so a report band's sum is interrupted and resumed.
FitProblem random_problem(std::size_t bands, float fs, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  FitProblem p;
  p.sample_rate = fs;
  for (std::size_t k = 0; k < bands; ++k) {
    const float f = 40.0f * std::pow(2.0f, static_cast<float>(k) / 32.0f);
    const float w = 6.2831855f * f / fs;
    FitBand b;
    b.cross = {u(rng), u(rng)};
    b.coherent = u(rng) > -0.5f ? b.cross : std::complex<float>{};
    b.power = 2.5f * std::abs(b.cross) + 0.1f;
    b.weight = 1.0f / f;
    b.cos_w = std::cos(w);
    b.sin_w = std::sin(w);
    b.cos_2w = std::cos(2 * w);
    b.sin_2w = std::sin(2 * w);
    b.report_band = static_cast<std::uint32_t>(std::min<std::size_t>(k * REPORT_BANDS / bands, REPORT_BANDS - 1));
    if (k % 29 == 28 && b.report_band > 0) --b.report_band;
    p.bands.push_back(b);
  }
  finish_fit_problem(p);
  return p;
}

// A problem measured from audio: the main layer and the sidechain through the averaged spectra.
FitProblem measured_problem(const std::vector<float>& main, const std::vector<float>& side, float fs, float low,
                            float high) {
  Settings s;
  s.low = low;
  s.high = high;
  AveragedSpectra spectra(fs);
  for (std::size_t i = 0; i + 256 <= main.size(); i += 256) spectra.push(&main[i], &side[i], 256, s);
  FitProblem p;
  build_fit_problem(spectra, measured_band(low, high, fs), p);
  return p;
}

// One band per 1/32 octave at 48 kHz with the cross spectrum a function of the band's power.
template <typename Cross>
FitProblem shaped_problem(Cross cross) {
  return formula_problem(48000, 60, 6000, [cross](float f) {
    const float p = bass_power(f);
    return BandShape{cross(p), 2 * p};
  });
}

struct NamedProblem {
  std::string name;
  FitProblem problem;
};

std::vector<NamedProblem> problems() {
  const Fit lag3 = make_fit({{90, 0.8f}, {400, 1.7f}, {2500, 0.6f}});
  const float fs = 48000;
  const auto saw = sawtooth(55, fs, static_cast<std::size_t>(2 * fs), 0.3f, 0.03f, 2);
  const auto noise = band_noise(30, 1500, 44100, 88200, 0.2f, 3);
  return {
      {"sidechain through three sections", sidechain_through(lag3, fs)},
      {"main through one section, flipped", main_through(make_fit({{200, 0.7f}}, true), 44100, 40, 8000)},
      {"one band", random_problem(1, fs, 1)},
      {"seven bands", random_problem(7, 96000, 2)},
      {"sixty-five bands", random_problem(65, 44100, 3)},
      {"random, 211 bands", random_problem(211, fs, 4)},
      {"measured sawtooth through two sections",
       measured_problem(saw, through_chain(saw, make_fit({{120, 0.7f}, {900, 1.5f}}), fs), fs, 60, 6000)},
      {"measured noise, inverted", measured_problem(noise, inverted(noise), 44100, 30, 12000)},
      {"inverted layers", shaped_problem([](float p) { return std::complex<float>(-p, 0); })},
      {"no cross spectrum at all", shaped_problem([](float) { return std::complex<float>(); })},
      {"non-finite coherent spectra", shaped_problem([](float p) { return std::complex<float>(NAN, p); })},
  };
}

// The bits of a value, every NaN read as one: no path may tell NaNs apart by their payload.
std::uint32_t bits(float v) { return std::isnan(v) ? 0x7FC00000u : std::bit_cast<std::uint32_t>(v); }

}  // namespace

// Random vectors of every length, mostly inside the limits, some outside and a few not finite.
TEST(ObjectivePaths, EveryPathGivesTheReferenceBitsOnRandomVectors) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> ln_fc(3.0f, 10.5f), ln_q(-2.0f, 1.8f), pick(0.0f, 1.0f);
  for (const NamedProblem& np : problems()) {
    SCOPED_TRACE(np.name);
    const PreparedObjective prepared = prepare_objective(np.problem);
    for (int n = 0; n < 4000; ++n) {
      float v[MAX_PARAMS];
      const std::size_t len = 2 * static_cast<std::size_t>(n % 5);
      for (std::size_t i = 0; i < len; i += 2) {
        v[i] = ln_fc(rng);
        v[i + 1] = ln_q(rng);
      }
      if (len > 0 && pick(rng) < 0.01f) v[len - 1] = std::numeric_limits<float>::quiet_NaN();
      const std::span<const float> params(v, len);
      const ObjectiveValue want = reference_objective(np.problem, params);
      for (const Path& path : paths()) {
        const ObjectiveValue got = path.evaluate(prepared, params);
        ASSERT_EQ(bits(got.j), bits(want.j)) << path.name << ", vector " << n << ": " << got.j << " vs " << want.j;
        ASSERT_EQ(got.flip, want.flip) << path.name << ", vector " << n;
      }
      ASSERT_EQ(bits(objective(np.problem, params).j), bits(want.j)) << "unprepared, vector " << n;
    }
  }
}

// Whole searches: every candidate, objective, peak and evaluation count the same as on the reference.
TEST(ObjectivePaths, SearchesGoTheSameWayAsOnTheReference) {
  const Fit currents[] = {Fit{}, make_fit({{100, 1}, {500, 1}, {2000, 1}})};
  for (const NamedProblem& np : problems()) {
    for (const Fit& current : currents) {
      SCOPED_TRACE(::testing::Message() << np.name << ", current with " << current.count << " sections");
      SearchTrace want;
      const Fit want_fit = search_fit_with(reference_objective_prepared, np.problem, 4, current, &want);
      for (const Path& path : paths()) {
        SearchTrace got;
        const Fit got_fit = search_fit_with(path.evaluate, np.problem, 4, current, &got);
        EXPECT_EQ(got_fit, want_fit) << path.name;
        EXPECT_EQ(got.evaluations, want.evaluations) << path.name;
        ASSERT_EQ(got.candidate_count, want.candidate_count) << path.name;
        EXPECT_EQ(got.chosen, want.chosen) << path.name;
        for (std::size_t k = 0; k < want.candidate_count; ++k) {
          EXPECT_EQ(bits(got.j[k]), bits(want.j[k])) << path.name << ", candidate " << k;
          EXPECT_EQ(bits(got.peak_hz[k]), bits(want.peak_hz[k])) << path.name << ", level " << k;
          EXPECT_EQ(got.candidates[k], want.candidates[k]) << path.name << ", candidate " << k;
        }
      }
      EXPECT_EQ(search_fit(np.problem, 4, current), want_fit);
    }
  }
}
