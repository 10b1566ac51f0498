// Tessel aligning layers end to end: the engine processes the host's audio in SUM, the worker measures
// and fits on the same thread after every few blocks (as an offline run does), and the tests judge the
// audio that comes out and the reports that the editor would get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis_status.h"
#include "core/averaged_spectra.h"
#include "core/fit_acceptance.h"
#include "core/fit_objective.h"
#include "core/tests/support/engine_run.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/layer_pairs.h"
#include "core/tests/support/sum_level.h"
#include "core/tests/support/test_signals.h"

using namespace tessel;
using namespace tessel::testing;

namespace {

constexpr float RATES[] = {44100.0f, 48000.0f, 96000.0f};

// The shared runner, with the check every run here makes: the worker saw every block.
EngineRun run_tessel(float fs, const std::vector<float>& main, const std::vector<float>& side,
                     const std::function<Settings(std::size_t)>& settings_at, const Fit& initial = Fit{}) {
  EngineRun run = tessel::testing::run_engine(fs, main, side, settings_at, initial);
  EXPECT_EQ(run.skipped_blocks, 0u);
  return run;
}

EngineRun run_tessel(float fs, const std::vector<float>& main, const std::vector<float>& side, Settings s = {}) {
  s.listen = Listen::Sum;
  return run_tessel(fs, main, side, [s](std::size_t) { return s; });
}

std::size_t frames_for(float fs, float seconds) { return static_cast<std::size_t>(fs * seconds); }

// Level of the SUM output over the last 1.5 s, against a perfect sum, between Low and High.
double final_level(const EngineRun& run, const std::vector<float>& main, const std::vector<float>& side, float fs) {
  return sum_level_db(run.out, main, side, fs, 60, 6000, main.size() - frames_for(fs, 1.5f));
}

const AnalysisReport& last(const EngineRun& run) { return run.reports.back(); }

}  // namespace

// The main layer is the sidechain inverted: polarity alone, no sections, and a perfect sum.
TEST(AlignmentEndToEnd, InvertedLayersEndAsPolarityOnly) {
  for (const float fs : RATES) {
    SCOPED_TRACE(fs);
    const auto side = sawtooth(55, fs, frames_for(fs, 4), 0.3f, 0.03f, 1);
    const auto main = inverted(side);
    const EngineRun run = run_tessel(fs, main, side);
    ASSERT_FALSE(run.reports.empty());
    EXPECT_EQ(run.heard, make_fit({}, true));
    EXPECT_EQ(last(run).fit, make_fit({}, true));
    EXPECT_EQ(last(run).status, AnalysisStatus::Measuring);
    EXPECT_GT(final_level(run, main, side, fs), -0.5);
    EXPECT_GT(last(run).recovered_db, 0.9f * last(run).cancellation_cost_db);
  }
}

// The sidechain through one and through two known sections, a lag the chain can reproduce on the main
// layer: within 0.5 dB of a perfect sum, with no more sections than the lag has.
TEST(AlignmentEndToEnd, SidechainLagsAreAnsweredWithNoMoreSectionsThanNeeded) {
  const Fit lags[] = {make_fit({{200, 0.8f}}), make_fit({{120, 0.7f}, {900, 1.5f}})};
  for (const float fs : RATES) {
    for (const Fit& lag : lags) {
      SCOPED_TRACE(::testing::Message() << fs << " Hz, " << lag.count << " sections");
      for (int material = 0; material < 2; ++material) {
        const std::size_t n = frames_for(fs, 4);
        const auto main = material == 0 ? sawtooth(55, fs, n, 0.3f, 0.03f, 2) : band_noise(30, 1500, fs, n, 0.2f, 3);
        const auto side = through_chain(main, lag, fs);
        const EngineRun run = run_tessel(fs, main, side);
        const double dry = dry_level_db(main, side, fs, 60, 6000);
        EXPECT_LT(dry, -0.8);  // they do cancel unaligned
        EXPECT_GT(final_level(run, main, side, fs), -0.5) << "material " << material;
        EXPECT_GE(run.heard.count, 1u);
        EXPECT_LE(run.heard.count, lag.count);
        EXPECT_EQ(run.heard, last(run).fit);
        EXPECT_GE(run.stored_fits, 1);
      }
    }
  }
}

// FOLLOW refits when the layers' relation changes: the sidechain's lag moves from one section to
// another (and its polarity flips) halfway, and FOLLOW ends aligned to the new relation.
TEST(AlignmentEndToEnd, FollowRefitsWhenTheLayersRelationChanges) {
  for (const float fs : RATES) {
    SCOPED_TRACE(fs);
    const std::size_t n = frames_for(fs, 6), switch_at = frames_for(fs, 2.0f);
    const auto main = sawtooth(55, fs, n, 0.3f, 0.03f, 7);
    const Fit first = make_fit({{200, 0.8f}}), second = make_fit({{700, 2}}, true);
    auto side = through_chain(main, first, fs);
    const auto other = through_chain(main, second, fs);
    std::copy(other.begin() + static_cast<std::ptrdiff_t>(switch_at), other.end(),
              side.begin() + static_cast<std::ptrdiff_t>(switch_at));
    const EngineRun run = run_tessel(fs, main, side);
    Fit at_switch;
    int refits_after = 0;
    for (std::size_t i = 0; i < run.reports.size(); ++i) {
      if (run.report_frame[i] <= switch_at)
        at_switch = run.reports[i].fit;
      else
        refits_after += run.reports[i].fit_changed;
    }
    ASSERT_EQ(at_switch.count, 1u);
    EXPECT_NEAR(at_switch.sections[0].fc, 200, 20);
    EXPECT_FALSE(at_switch.flip);
    EXPECT_GE(refits_after, 1);
    ASSERT_EQ(run.heard.count, 1u);
    EXPECT_NEAR(run.heard.sections[0].fc, 700, 70);
    EXPECT_TRUE(run.heard.flip);
    EXPECT_GT(final_level(run, main, side, fs), -0.5);
  }
}

// FOLLOW keeps an alignment that a new fit would better by less than its 0.3 dB threshold, where
// LEARN (0.1 dB) takes the better one, and refits when the gain is clearly over it. The sidechain
// is the main layer through a 200 Hz section; the alignment in use has its section at 260 Hz (a
// better fit gains about 0.18 dB) or at 300 Hz (about 0.43 dB).
TEST(AlignmentEndToEnd, FollowRefitsOnlyForAGainOverItsThreshold) {
  struct Case {
    float fc_in_use;
    Mode mode;
    bool refits;
  };
  const Fit truth = make_fit({{200, 0.8f}});
  for (const float fs : RATES) {
    const auto main = sawtooth(55, fs, frames_for(fs, 4), 0.3f, 0.03f, 2);
    const auto side = through_chain(main, truth, fs);
    for (const Case& c :
         {Case{260, Mode::Follow, false}, Case{260, Mode::Learn, true}, Case{300, Mode::Follow, true}}) {
      SCOPED_TRACE(::testing::Message() << fs << " Hz, section in use at " << c.fc_in_use << " Hz, mode "
                                        << int(c.mode));
      const Fit in_use = make_fit({{c.fc_in_use, 0.8f}});
      const FitProblem formula = sidechain_through(truth, fs);
      const float gain = fit_score(formula, band_powers(formula, in_use), band_powers(formula, truth));
      ASSERT_TRUE(c.fc_in_use < 280 ? (gain > 0.12f && gain < 0.25f) : gain > 0.35f) << gain;
      Settings s;
      s.listen = Listen::Sum;
      s.mode = c.mode;
      const EngineRun run = run_tessel(
          fs, main, side, [&](std::size_t) { return s; }, in_use);
      if (c.refits) {
        EXPECT_GE(run.stored_fits, 1);
        ASSERT_EQ(run.heard.count, 1u);
        EXPECT_NEAR(run.heard.sections[0].fc, 200, 20);
      } else {
        EXPECT_EQ(run.stored_fits, 0);
        EXPECT_EQ(run.heard, in_use);
        for (const AnalysisReport& r : run.reports) EXPECT_FALSE(r.fit_changed);
      }
    }
  }
}

// Lowering Sections below the count of the alignment in use shrinks it at the next fit attempt,
// although the smaller alignment sums less well; the audio path gets the smaller one too.
TEST(AlignmentEndToEnd, LoweringSectionsShrinksTheAlignmentInUse) {
  for (const float fs : RATES) {
    SCOPED_TRACE(fs);
    const std::size_t n = frames_for(fs, 5), switch_at = frames_for(fs, 2.5f);
    const auto main = band_noise(30, 1500, fs, n, 0.2f, 3);
    const auto side = through_chain(main, make_fit({{120, 0.7f}, {900, 1.5f}}), fs);
    Settings four, one;
    four.listen = one.listen = Listen::Sum;
    one.sections = 1;
    const EngineRun run = run_tessel(fs, main, side, [&](std::size_t at) { return at < switch_at ? four : one; });
    std::uint64_t before = 0;
    std::size_t shrunk_at = 0;
    for (std::size_t i = 0; i < run.reports.size(); ++i) {
      if (run.report_frame[i] <= switch_at)
        before = run.reports[i].fit.count;
      else if (shrunk_at == 0 && run.reports[i].fit.count <= 1)
        shrunk_at = run.report_frame[i];
    }
    ASSERT_EQ(before, 2u) << "the two-section lag was not fitted with two sections";
    ASSERT_NE(shrunk_at, 0u) << "Sections 1 never shrank the alignment";
    EXPECT_LE(shrunk_at - switch_at, frames_for(fs, 1.0f));  // the first or second fit attempt after the change
    EXPECT_LE(last(run).fit.count, 1u);
    EXPECT_EQ(run.heard, last(run).fit);
  }
}

// The main layer through a section: an allpass cannot undo that lag, only answer part of it. The
// alignment wins back at least half of the level the unaligned sum loses.
TEST(AlignmentEndToEnd, MainLayerLagIsPartlyWonBack) {
  for (const float fs : RATES) {
    SCOPED_TRACE(fs);
    const auto side = plucked(41, fs, frames_for(fs, 4));
    const auto main = through_chain(side, make_fit({{120, 0.5f}}), fs);
    const EngineRun run = run_tessel(fs, main, side);
    const double lost = dry_level_db(main, side, fs, 60, 6000, main.size() - frames_for(fs, 1.5f));
    ASSERT_LT(lost, -1.0);
    EXPECT_GT(final_level(run, main, side, fs), lost / 2);
    EXPECT_GT(last(run).recovered_db, 0.0f);
  }
}

TEST(AlignmentEndToEnd, LateMainLayerReadsLateWithItsOffset) {
  for (const float fs : RATES) {
    SCOPED_TRACE(fs);
    const auto side = sawtooth(55, fs, frames_for(fs, 2), 0.3f, 0.03f, 4);
    const auto main = delayed(side, static_cast<std::size_t>(std::lround(0.002 * fs)));
    const EngineRun run = run_tessel(fs, main, side);
    ASSERT_FALSE(run.reports.empty());
    EXPECT_EQ(last(run).status, AnalysisStatus::Late);
    EXPECT_NEAR(last(run).offset_ms, 2.0f, 1000.0f / fs + 1e-4f);
  }
}

// Unrelated noises are never aligned, and a silent sidechain is reported as such; the audio passes.
TEST(AlignmentEndToEnd, UnrelatedOrSilentSidechainGivesNoFit) {
  for (const float fs : RATES) {
    SCOPED_TRACE(fs);
    const std::size_t n = frames_for(fs, 2);
    const auto a = band_noise(40, 8000, fs, n, 0.2f, 5), b = band_noise(40, 8000, fs, n, 0.2f, 6);
    const EngineRun unrelated = run_tessel(fs, a, b);
    ASSERT_FALSE(unrelated.reports.empty());
    for (const AnalysisReport& r : unrelated.reports) {
      EXPECT_FALSE(r.fit_changed);
      if (r.frames >= 8) {
        EXPECT_EQ(r.status, AnalysisStatus::Unrelated);
      }
    }
    EXPECT_EQ(last(unrelated).status, AnalysisStatus::Unrelated);
    EXPECT_EQ(unrelated.stored_fits, 0);
    EXPECT_EQ(unrelated.heard, Fit{});

    const EngineRun silent = run_tessel(fs, a, std::vector<float>(n, 0.0f));
    for (const AnalysisReport& r : silent.reports) EXPECT_EQ(r.status, AnalysisStatus::SidechainSilent);
    EXPECT_EQ(silent.stored_fits, 0);
    EXPECT_EQ(silent.out, a);  // SUM of the layer and silence, no alignment: the layer itself
  }
}

// LEARN, then HOLD: leaving LEARN fits once at the LEARN threshold, then the learned alignment stays
// while the material changes, reports keep coming and no fit is published any more.
TEST(AlignmentEndToEnd, LearnThenHoldKeepsTheLearnedAlignment) {
  for (const float fs : RATES) {
    SCOPED_TRACE(fs);
    const std::size_t n = frames_for(fs, 5), switch_at = frames_for(fs, 2.5f);
    const auto main = sawtooth(55, fs, n, 0.3f, 0.03f, 7);
    auto side = through_chain(main, make_fit({{200, 0.8f}}), fs);
    // After the switch the sidechain changes to a different lag, which HOLD must ignore.
    const auto other = through_chain(main, make_fit({{700, 2}}, true), fs);
    std::copy(other.begin() + static_cast<std::ptrdiff_t>(switch_at), other.end(),
              side.begin() + static_cast<std::ptrdiff_t>(switch_at));
    Settings learn, hold;
    learn.mode = Mode::Learn;
    hold.mode = Mode::Hold;
    learn.listen = hold.listen = Listen::Sum;
    const EngineRun run = run_tessel(fs, main, side, [&](std::size_t at) { return at < switch_at ? learn : hold; });
    Fit learned;
    int stores_at_switch = 0;
    std::size_t held_reports = 0;
    for (std::size_t i = 0; i < run.reports.size(); ++i) {
      const AnalysisReport& r = run.reports[i];
      if (run.report_frame[i] <= switch_at) {
        learned = r.fit;
        stores_at_switch += r.fit_changed;
        continue;
      }
      if (held_reports++ == 0) {  // the analysis forced by leaving LEARN may still take a fit
        learned = r.fit;
        stores_at_switch += r.fit_changed;
        continue;
      }
      EXPECT_FALSE(r.fit_changed);
      EXPECT_EQ(r.fit, learned);
    }
    EXPECT_GE(held_reports, 8u);  // one every 0.25 s of audio
    EXPECT_GE(stores_at_switch, 1);
    EXPECT_EQ(run.stored_fits, stores_at_switch);
    EXPECT_EQ(run.heard, learned);
    EXPECT_EQ(learned.count, 1u);
    EXPECT_NEAR(learned.sections[0].fc, 200, 20);
  }
}

namespace {

// The layers' relation changes at `switch_at`: the sidechain is the main layer through `first`
// before it and through `second` from then on.
std::vector<float> sidechain_changing(const std::vector<float>& main, const Fit& first, const Fit& second,
                                      std::size_t switch_at, float fs) {
  auto side = through_chain(main, first, fs);
  const auto other = through_chain(main, second, fs);
  std::copy(other.begin() + static_cast<std::ptrdiff_t>(switch_at), other.end(),
            side.begin() + static_cast<std::ptrdiff_t>(switch_at));
  return side;
}

bool close_to(const Fit& fit, const Fit& target) {
  return fit.count == target.count && fit.flip == target.flip &&
         std::fabs(fit.sections[0].fc - target.sections[0].fc) < 0.1f * target.sections[0].fc;
}

// The frame of the first report from `from` on whose fit is close to `target`, or SIZE_MAX.
std::size_t aligned_at(const EngineRun& run, const Fit& target, std::size_t from) {
  for (std::size_t i = 0; i < run.reports.size(); ++i)
    if (run.report_frame[i] >= from && close_to(run.reports[i].fit, target)) return run.report_frame[i];
  return SIZE_MAX;
}

// A run with a burst against the clean run: it reaches `target` (from `from` on) at most `allowed`
// frames after the clean run did, its reports from `allowed` frames after the burst on say what the
// clean run's say, and it ends aligned.
void expect_burst_costs_at_most(const EngineRun& run, const EngineRun& clean, const Fit& target, std::size_t from,
                                std::size_t burst_at, std::size_t allowed, const std::vector<float>& main,
                                const std::vector<float>& side, float fs) {
  const std::size_t clean_at = aligned_at(clean, target, from);
  const std::size_t at = aligned_at(run, target, from);
  EXPECT_LE(at, clean_at + allowed) << "aligned after "
                                    << (at == SIZE_MAX ? "never" : std::to_string(double(at - from) / fs) + " s")
                                    << ", without the burst after " << double(clean_at - from) / fs << " s";
  // The reports are the clean run's, since both are taken at the same moments.
  ASSERT_EQ(run.reports.size(), clean.reports.size());
  for (std::size_t i = 0; i < run.reports.size(); ++i) {
    if (run.report_frame[i] < burst_at + allowed) continue;
    const AnalysisReport &r = run.reports[i], &c = clean.reports[i];
    if (r.status != c.status || std::fabs(r.cancellation_cost_db - c.cancellation_cost_db) > 0.5f ||
        std::fabs(r.recovered_db - c.recovered_db) > 0.5f) {
      ADD_FAILURE() << "the report at " << double(run.report_frame[i]) / fs << " s reads status " << int(r.status)
                    << ", cost " << r.cancellation_cost_db << " dB, recovered " << r.recovered_db
                    << " dB; without the burst status " << int(c.status) << ", cost " << c.cancellation_cost_db
                    << " dB, recovered " << c.recovered_db << " dB";
      break;
    }
  }
  EXPECT_GT(final_level(run, main, side, fs), -0.5);
}

}  // namespace

// A loud but finite burst in either layer, one sample or a hundred, at any level up to the largest
// float, costs FOLLOW and LEARN no more than the frames it falls in plus the averaging time Response
// asks for: the fit reaches the layers' relation (in FOLLOW after it changes) as soon as it does
// without the burst, give or take that time, and the reports from then on say what the reports of
// the run without the burst say.
TEST(AlignmentEndToEnd, LoudBurstsCostNoMoreThanTheirFramesAndTheAveragingTime) {
  const float fs = 48000;
  const std::size_t n = frames_for(fs, 8), switch_at = frames_for(fs, 2.5f);
  const auto main = sawtooth(55, fs, n, 0.3f, 0.03f, 7);
  const Fit first = make_fit({{200, 0.8f}}), second = make_fit({{700, 2}}, true);
  // FOLLOW hears the relation change at switch_at; LEARN hears the first relation throughout.
  const auto changing = sidechain_changing(main, first, second, switch_at, fs);
  const auto steady = through_chain(main, first, fs);
  struct ModeCase {
    Mode mode;
    const std::vector<float>& side;
    const Fit& target;
    std::size_t burst_at, from;  // where the burst starts, where the fit is looked for
  };
  const ModeCase modes[] = {{Mode::Follow, changing, second, switch_at - frames_for(fs, 0.3f), switch_at},
                            {Mode::Learn, steady, first, frames_for(fs, 0.3f), 0}};
  for (const ModeCase& m : modes) {
    Settings s;
    s.listen = Listen::Sum;
    s.mode = m.mode;
    const EngineRun clean = run_tessel(fs, main, m.side, s);
    const std::size_t clean_at = aligned_at(clean, m.target, m.from);
    ASSERT_NE(clean_at, SIZE_MAX) << "mode " << int(m.mode) << ": no alignment even without a burst";
    // The frames a burst of up to 100 samples falls in, and the averaging time.
    const std::size_t allowed = 3 * fft_size_for(fs) / 2 + frames_for(fs, s.response);
    for (const float level : {1e3f, 1e6f, 1e10f, 1e18f, 3e38f}) {
      for (const bool in_main : {true, false}) {
        for (const std::size_t length : {std::size_t{1}, std::size_t{100}}) {
          SCOPED_TRACE(::testing::Message() << "mode " << int(m.mode) << ", " << length << " samples of " << level
                                            << " in the " << (in_main ? "main layer" : "sidechain"));
          auto burst_main = main;
          auto burst_side = m.side;
          auto& layer = in_main ? burst_main : burst_side;
          std::fill_n(layer.begin() + static_cast<std::ptrdiff_t>(m.burst_at), length, level);
          expect_burst_costs_at_most(run_tessel(fs, burst_main, burst_side, s), clean, m.target, m.from, m.burst_at,
                                     allowed, burst_main, burst_side, fs);
        }
      }
    }
  }
}

// Bursts in clusters, long ones and ones in the very first frame (after an activation or a state
// load nothing tells them from the layer's level yet), in either layer, in FOLLOW and LEARN: as for
// single spikes, the alignment comes as soon as without the burst, give or take the frames the burst
// falls in and the averaging time, and from then on the reports say what the clean run's say.
TEST(AlignmentEndToEnd, ClusteredLongAndFirstFrameBurstsCostNoMoreThanTheirFrames) {
  const float fs = 48000;
  const std::size_t n = frames_for(fs, 8), switch_at = frames_for(fs, 2.5f);
  const auto main = sawtooth(55, fs, n, 0.3f, 0.03f, 7);
  const Fit first = make_fit({{200, 0.8f}}), second = make_fit({{700, 2}}, true);
  const auto changing = sidechain_changing(main, first, second, switch_at, fs);
  const auto steady = through_chain(main, first, fs);
  struct Burst {
    const char* name;
    std::size_t count;  // spikes, or 1 for a stretch of noise
    float spacing;      // seconds between spikes
    float length;       // seconds of noise, 0 for single samples
    float level;
  };
  const Burst bursts[] = {{"three spikes 85 ms apart", 3, 0.085f, 0, 1e6f},
                          {"three spikes 85 ms apart", 3, 0.085f, 0, 3e38f},
                          {"one spike", 1, 0, 0, 1e7f},
                          {"200 ms of noise 60 dB up", 1, 0, 0.2f, 300.0f},
                          {"450 ms of noise", 1, 0, 0.45f, 1e6f}};
  for (const Mode mode : {Mode::Follow, Mode::Learn}) {
    Settings s;
    s.listen = Listen::Sum;
    s.mode = mode;
    const auto& side = mode == Mode::Follow ? changing : steady;
    const Fit& target = mode == Mode::Follow ? second : first;
    const std::size_t from = mode == Mode::Follow ? switch_at : 0;
    const EngineRun clean = run_tessel(fs, main, side, s);
    const std::size_t clean_at = aligned_at(clean, target, from);
    ASSERT_NE(clean_at, SIZE_MAX) << "mode " << int(mode) << ": no alignment even without a burst";
    for (const Burst& b : bursts) {
      const std::size_t span = static_cast<std::size_t>((float(b.count - 1) * b.spacing + b.length) * fs) + 1;
      // The frames the burst falls in, and the averaging time.
      const std::size_t allowed = span + 3 * fft_size_for(fs) / 2 + frames_for(fs, s.response);
      const std::size_t later = mode == Mode::Follow ? switch_at - frames_for(fs, 0.3f) - span : frames_for(fs, 0.3f);
      for (const std::size_t burst_at : {std::size_t{64}, later}) {
        for (const bool in_main : {true, false}) {
          SCOPED_TRACE(::testing::Message()
                       << "mode " << int(mode) << ", " << b.name << " of " << b.level << " at " << double(burst_at) / fs
                       << " s in the " << (in_main ? "main layer" : "sidechain"));
          auto burst_main = main;
          auto burst_side = side;
          auto& layer = in_main ? burst_main : burst_side;
          Noise gen(5);
          for (std::size_t k = 0; k < b.count; ++k) {
            const std::size_t at = burst_at + static_cast<std::size_t>(float(k) * b.spacing * fs);
            const std::size_t len = std::max<std::size_t>(1, static_cast<std::size_t>(b.length * fs));
            for (std::size_t i = at; i < at + len; ++i) layer[i] = len == 1 ? b.level : b.level * gen.next();
          }
          expect_burst_costs_at_most(run_tessel(fs, burst_main, burst_side, s), clean, target, from, burst_at, allowed,
                                     burst_main, burst_side, fs);
        }
      }
    }
  }
}

// The pairs producers make (layer_pairs.h), in FOLLOW at 48 kHz, judged from 4 s on per report band
// between Low and High against a perfect sum. Where Tessel can align the layers where it sits, the
// status reads "Following." and every band comes within the stated distance; where only the other
// layer can, the status says so (Late when the offset is the reason), and Tessel moved there does
// align them. A band may end at most 0.1 dB (the measurement's own spread) below the dry sum.
TEST(AlignmentEndToEnd, ProducerPairsAlignHereOrNameTheLayerThatAligns) {
  const float fs = 48000;
  struct Case {
    const char* pair;
    AnalysisStatus status;
    double within_db;  // every band of the aligned configuration, below a perfect sum
  };
  const Case cases[] = {
      {"allpass-on-main", AnalysisStatus::OtherLayer, 0.1},    {"di-vs-amp", AnalysisStatus::Measuring, 0.25},
      {"sidechain-early", AnalysisStatus::Late, 1.5},          {"crossover", AnalysisStatus::Measuring, 0.5},
      {"minphase-vs-linear", AnalysisStatus::OtherLayer, 0.1},
  };
  const auto pairs = quality_pairs(fs, 8);
  const auto from = frames_for(fs, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const LayerPair& p) { return p.name == c.pair; });
    ASSERT_NE(pair, pairs.end());
    const EngineRun here = run_tessel(fs, pair->main, pair->side);
    EXPECT_EQ(last(here).status, c.status);
    const bool moved = c.status != AnalysisStatus::Measuring;
    if (moved) {
      EXPECT_GE(last(here).other_layer_db, ADVICE_ON_DB);
      EXPECT_GT(last(here).recovered_db, 0.0f);  // it still does what it can here
    }
    // The configuration that ends aligned: Tessel where it is, or where the status sends it.
    const std::vector<float>& main = moved ? pair->side : pair->main;
    const std::vector<float>& side = moved ? pair->main : pair->side;
    const EngineRun run = moved ? run_tessel(fs, main, side) : here;
    EXPECT_EQ(last(run).status, AnalysisStatus::Measuring);
    std::vector<float> dry(main.size());
    for (std::size_t i = 0; i < dry.size(); ++i) dry[i] = main[i] + side[i];
    const auto dry_levels = band_sum_levels_db(dry, main, side, fs, 60, 6000, from);
    const auto levels = band_sum_levels_db(run.out, main, side, fs, 60, 6000, from);
    int counted = 0;
    for (std::size_t b = 0; b < levels.size(); ++b) {
      if (std::isnan(levels[b])) continue;
      ++counted;
      EXPECT_GT(levels[b], -c.within_db) << "band " << b;
      EXPECT_GT(levels[b], dry_levels[b] - 0.1) << "band " << b;
    }
    EXPECT_GE(counted, 5);
  }
}

// Unrelated riffs: the first fit attempt comes after 10 frames, when coherence over so few frames still
// reads the layers as related; nothing is fitted then or later, and the sum passes untouched.
TEST(AlignmentEndToEnd, UnrelatedRiffsAreNeverAligned) {
  const float fs = 48000;
  const auto pairs = quality_pairs(fs, 8);
  const LayerPair& pair =
      *std::find_if(pairs.begin(), pairs.end(), [](const LayerPair& p) { return p.name == "unrelated"; });
  const EngineRun run = run_tessel(fs, pair.main, pair.side);
  ASSERT_GE(run.reports.size(), 2u);
  EXPECT_EQ(run.reports[1].frames, 10u);  // the first analysis with a fit attempt
  for (const AnalysisReport& r : run.reports) EXPECT_FALSE(r.fit_changed);
  EXPECT_EQ(run.stored_fits, 0);
  EXPECT_EQ(last(run).status, AnalysisStatus::Unrelated);
  std::vector<float> dry(pair.main.size());
  for (std::size_t i = 0; i < dry.size(); ++i) dry[i] = pair.main[i] + pair.side[i];
  EXPECT_EQ(run.out, dry);
}

// The same pair and settings give the same output and reports to the bit, run after run.
TEST(AlignmentEndToEnd, RunsRepeatToTheBit) {
  const float fs = 48000;
  const auto pairs = quality_pairs(fs, 6);
  for (const char* name : {"di-vs-amp", "minphase-vs-linear"}) {
    const LayerPair& pair =
        *std::find_if(pairs.begin(), pairs.end(), [&](const LayerPair& p) { return p.name == name; });
    const EngineRun a = run_tessel(fs, pair.main, pair.side), b = run_tessel(fs, pair.main, pair.side);
    EXPECT_EQ(a.out, b.out) << name;
    EXPECT_EQ(a.reports, b.reports) << name;
  }
}
