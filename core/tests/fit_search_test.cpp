#include "core/fit_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <string>

#include "core/fit_acceptance.h"
#include "core/fit_objective.h"
#include "core/tests/support/alloc_counter.h"
#include "core/tests/support/best_alignment.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/layer_pairs.h"

using namespace tessel;
using tessel::testing::BandShape;
using tessel::testing::formula_problem;
using tessel::testing::make_fit;
using tessel::testing::sidechain_through;

namespace {

FitProblem layers_with_cross_sign(float fs, float sign) {
  return formula_problem(fs, 60, 6000, [sign](float f) {
    const float p = tessel::testing::bass_power(f);
    return BandShape{{sign * p, 0}, 2 * p};
  });
}

// Each true section has a found one within 3 % in fc and 10 % in q (the order is free).
void expect_sections_match(const Fit& found, const Fit& truth) {
  ASSERT_EQ(found.count, truth.count);
  for (std::size_t i = 0; i < truth.count; ++i) {
    const Section& want = truth.sections[i];
    bool matched = false;
    for (std::size_t k = 0; k < found.count; ++k) {
      const Section& got = found.sections[k];
      matched = matched || (std::abs(got.fc / want.fc - 1) < 0.03f && std::abs(got.q / want.q - 1) < 0.1f);
    }
    EXPECT_TRUE(matched) << "no section near " << want.fc << " Hz, q " << want.q;
  }
}

// Level of the sum aligned with `fit` against a perfect sum, over the whole problem, in dB.
double sum_level_db(const FitProblem& p, const Fit& fit) {
  const BandPowers aligned = band_powers(p, fit);
  double got = 0, perfect = 0;
  for (std::size_t b = 0; b < p.bands.size(); ++b)
    perfect += 2 * std::abs(std::complex<double>(p.bands.cross_re[b], p.bands.cross_im[b])) + p.bands.power[b];
  for (float v : aligned) got += v;
  return 10 * std::log10(got / perfect);
}

void expect_within_limits(const SearchTrace& trace, float fs) {
  for (std::size_t k = 0; k < trace.candidate_count; ++k) {
    const Fit& c = trace.candidates[k];
    EXPECT_EQ(c.count, k);
    for (std::size_t i = 0; i < MAX_SECTIONS; ++i) {
      const Section& s = c.sections[i];
      if (i < c.count) {
        EXPECT_GE(s.fc, 30.0f);
        EXPECT_LE(s.fc, 0.45f * fs);
        EXPECT_GE(s.q, 0.2f);
        EXPECT_LE(s.q, 4.0f);
      } else {
        EXPECT_EQ(s, Section{});
      }
    }
  }
}

}  // namespace

// Inverted layers: polarity alone aligns them. Level 2 gains nothing, which ends the search there
// whenever more levels were allowed, and the selection keeps no sections.
TEST(FitSearch, InvertedLayersGivePolarityOnly) {
  const FitProblem p = layers_with_cross_sign(48000, -1);
  for (std::uint64_t sections : {2u, 3u, 4u}) {
    SearchTrace trace;
    const Fit fit = search_fit(p, sections, Fit{}, &trace);
    EXPECT_EQ(fit.count, 0u);
    EXPECT_TRUE(fit.flip);
    EXPECT_EQ(fit, make_fit({}, true));
    EXPECT_NEAR(trace.j[0], 1.0f, 1e-5f);
    EXPECT_EQ(trace.candidate_count, 3u) << sections;
    EXPECT_LT(trace.j[2] - std::max(trace.j[0], trace.j[1]), 0.001f);
    EXPECT_EQ(trace.chosen, 0u);
  }
}

// One section explains everything: it is found, and two sections gain less than the margin, so one is
// returned even with Sections at 4.
TEST(FitSearch, OneSectionThatExplainsEverythingIsReturnedAlone) {
  for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
    const Fit truth = make_fit({{300, 1.2f}});
    SearchTrace trace;
    const Fit fit = search_fit(sidechain_through(truth, fs), 4, Fit{}, &trace);
    expect_sections_match(fit, truth);
    EXPECT_FALSE(fit.flip);
    EXPECT_GT(trace.j[1], 0.999f);
    EXPECT_EQ(trace.candidate_count, 3u);  // level 2 searched, then the early stop
    EXPECT_EQ(trace.chosen, 1u);
    expect_within_limits(trace, fs);
  }
}

// A lag of the sidechain that the chain can reproduce: the aligned sum comes within 0.5 dB of a
// perfect sum, with no more sections than the lag has (fewer when they come close enough).
TEST(FitSearch, KnownLagsAreAnsweredWithNoMoreSectionsThanNeeded) {
  const float fs = 48000;
  const Fit lags[] = {
      make_fit({{150, 0.7f}, {1200, 1.5f}}),
      make_fit({{90, 0.8f}, {2500, 0.6f}}, true),
      make_fit({{400, 0.5f}}, true),
  };
  for (const Fit& truth : lags) {
    const FitProblem p = sidechain_through(truth, fs);
    SearchTrace trace;
    const Fit fit = search_fit(p, 4, Fit{}, &trace);
    EXPECT_LE(fit.count, truth.count);
    EXPECT_GT(trace.j[trace.chosen], 0.98f);
    EXPECT_GT(sum_level_db(p, fit), -0.5);
    EXPECT_LT(sum_level_db(p, Fit{}), -2.0);  // the unaligned layers do cancel
    expect_within_limits(trace, fs);
  }
}

TEST(FitSearch, SectionsAtOneGiveTwoCandidatesOnly) {
  const FitProblem problems[] = {layers_with_cross_sign(48000, -1),
                                 sidechain_through(make_fit({{150, 0.7f}, {1200, 1.5f}}), 48000),
                                 tessel::testing::main_through(make_fit({{400, 2}}), 48000)};
  for (const FitProblem& p : problems) {
    SearchTrace trace;
    const Fit fit = search_fit(p, 1, Fit{}, &trace);
    EXPECT_EQ(trace.candidate_count, 2u);
    EXPECT_LE(fit.count, 1u);
    expect_within_limits(trace, 48000);
  }
}

// Layers already in phase leave nothing in the residual histogram: the peak is the highest bin, far
// above the band, and the search keeps the model without sections.
TEST(FitSearch, AllZeroHistogramPeaksInItsHighestBin) {
  const FitProblem p = layers_with_cross_sign(48000, 1);
  SearchTrace trace;
  const Fit fit = search_fit(p, 4, Fit{}, &trace);
  const float first = 1.0f / p.bands.weight[0];
  EXPECT_FLOAT_EQ(trace.peak_hz[1], first * std::pow(2.0f, 47.5f / 3.0f));
  EXPECT_GT(trace.peak_hz[1], 0.45f * 48000);
  EXPECT_EQ(fit, Fit{});
  expect_within_limits(trace, 48000);
}

// The alignment in use competes at its own size only: level 1 has eight seeds (nine with a
// one-section current fit), the other levels three (four at the current fit's size).
TEST(FitSearch, TheCurrentFitIsASeedAtItsOwnSize) {
  // A problem whose search goes on to level 3.
  const FitProblem p = sidechain_through(make_fit({{90, 0.8f}, {2500, 0.6f}}, true), 48000);
  const struct {
    Fit current;
    std::array<std::size_t, 4> seeds;  // levels 1 to 3
  } cases[] = {
      {Fit{}, {8, 3, 3}},
      {make_fit({{500, 1}}), {9, 3, 3}},
      {make_fit({{250, 0.5f}, {40, 0.7f}, {800, 3}}), {8, 3, 4}},
  };
  for (const auto& c : cases) {
    SearchTrace trace;
    search_fit(p, 4, c.current, &trace);
    ASSERT_GE(trace.candidate_count, 4u);
    for (std::size_t level = 1; level <= 3; ++level) EXPECT_EQ(trace.seeds[level], c.seeds[level - 1]) << level;
  }
}

TEST(FitSearch, IsDeterministicAndAllocatesNothing) {
  const FitProblem p = tessel::testing::main_through(make_fit({{120, 0.9f}, {900, 2.5f}}), 48000);
  const Fit current = make_fit({{200, 1}, {700, 1}});
  SearchTrace first, second;
  Fit a, b;
  {
    tessel::testing::AllocationCounter counter;
    a = search_fit(p, 4, current, &first);
    b = search_fit(p, 4, current, &second);
    EXPECT_EQ(counter.count(), 0u);
  }
  EXPECT_EQ(a, b);
  for (std::size_t i = 0; i < MAX_SECTIONS; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.sections[i].fc), std::bit_cast<std::uint32_t>(b.sections[i].fc));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.sections[i].q), std::bit_cast<std::uint32_t>(b.sections[i].q));
  }
  EXPECT_EQ(first.evaluations, second.evaluations);
  for (std::size_t k = 0; k < first.candidate_count; ++k)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(first.j[k]), std::bit_cast<std::uint32_t>(second.j[k]));
  // A lag of the main layer can only partly be answered, but the search still wins something.
  EXPECT_GT(first.j[first.chosen], first.j[0] + 0.05f);
  expect_within_limits(first, 48000);
}

TEST(FitSearch, NonFiniteSpectraGiveTheModelWithoutSections) {
  FitProblem p = layers_with_cross_sign(48000, -1);
  for (std::size_t b = 0; b < p.bands.size(); ++b) p.bands.coherent_re[b] = std::numeric_limits<float>::quiet_NaN();
  finish_fit_problem(p);
  const Fit fit = search_fit(p, 4, Fit{}, nullptr);
  EXPECT_EQ(fit.count, 0u);
}

// The main layer through two sections: flipping it loses far more level in some bands than the
// unaligned sum does, so J₀ lies far below. The "as good" margins count from the unaligned sum
// (J of the unflipped model without sections), not from J₀, so a section that adds a clear share
// of J is kept, and the search goes on past level 2 while levels still gain.
TEST(FitSearch, MarginsCountFromTheUnalignedSum) {
  const FitProblem p = tessel::testing::main_through(make_fit({{90, 0.8f}, {450, 1.2f}}), 48000);
  float unaligned = 0.0f;
  for (std::size_t b = 0; b < p.bands.size(); ++b) unaligned += p.bands.coherent_re[b] * p.bands.weight[b];
  unaligned /= p.total_weight;
  for (const bool by_level : {false, true}) {
    SCOPED_TRACE(by_level);
    SearchTrace trace;
    search_fit(p, 4, Fit{}, &trace, {by_level});
    ASSERT_LT(trace.j[0], unaligned - 1.0f);
    EXPECT_EQ(trace.baseline, unaligned);
    float j_max = trace.j[0];
    for (std::size_t k = 0; k < trace.candidate_count; ++k) j_max = std::max(j_max, trace.j[k]);
    if (!by_level) {
      EXPECT_GE(trace.j[trace.chosen], j_max - 0.05f * (j_max - unaligned));
    }
  }
}

// Choosing by level: the candidate returned is the fewest sections whose sum is less than 0.3 dB
// quieter than the loudest candidate's, and a level that adds no 0.1 dB (nor J's share) ends the search.
TEST(FitSearch, ByLevelASectionMoreMustBeHeard) {
  const FitProblem problems[] = {tessel::testing::main_through(make_fit({{90, 0.8f}, {450, 1.2f}}), 48000),
                                 sidechain_through(make_fit({{150, 0.7f}, {1200, 1.5f}}), 48000),
                                 sidechain_through(make_fit({{300, 1.2f}}), 48000)};
  for (const FitProblem& p : problems) {
    SearchTrace trace;
    const Fit fit = search_fit(p, 4, Fit{}, &trace, {true});
    float loudest = trace.level_db[0];
    for (std::size_t k = 0; k < trace.candidate_count; ++k) loudest = std::max(loudest, trace.level_db[k]);
    EXPECT_GT(trace.level_db[trace.chosen], loudest - 0.3f);
    for (std::size_t k = 0; k < trace.chosen; ++k) EXPECT_LE(trace.level_db[k], loudest - 0.3f) << k;
    EXPECT_EQ(fit, trace.candidates[trace.chosen]);
    // Each level's level is what the acceptance measures for its fit (up to the objective's rounding).
    for (std::size_t k = 0; k < trace.candidate_count; ++k)
      EXPECT_NEAR(trace.level_db[k], fit_score(p, p.dry_power, band_powers(p, trace.candidates[k])), 0.02f) << k;
  }
}

// The producer pairs' whole spectra (8 s each): choosing by level keeps at least the stated share of
// what the best alignment a brute-force search finds within the same limits wins over the unaligned
// sum (best_alignments, four sections; `quality_table --best` prints both), both ways round.
TEST(FitSearch, ByLevelComesCloseToTheBruteForceBest) {
  const float fs = 48000;
  struct Case {
    const char* pair;
    bool other;   // the layers' roles swapped: Tessel on the sidechain's layer
    float share;  // of the brute-force best's gain, at least
  };
  const Case cases[] = {
      {"allpass-on-main", false, 0.8f}, {"allpass-on-main", true, 0.95f}, {"sidechain-early", false, 0.5f},
      {"sidechain-early", true, 0.9f},  {"di-vs-amp", false, 0.95f},      {"minphase-vs-linear", false, 0.85f},
      {"crossover", false, 0.5f},
  };
  const auto pairs = tessel::testing::quality_pairs(fs, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pair) + (c.other ? " (other layer)" : ""));
    const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.name == c.pair; });
    ASSERT_NE(pair, pairs.end());
    const auto problems = tessel::testing::whole_pair_problems(pair->main, pair->side, fs);
    const FitProblem& p = c.other ? problems.other : problems.here;
    const float best = tessel::testing::best_alignments(p).back().level_db;
    SearchTrace trace;
    search_fit(p, 4, Fit{}, &trace, {true});
    EXPECT_GE(trace.level_db[trace.chosen], c.share * best) << "best " << best;
  }
}
