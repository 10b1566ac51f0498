// When the analyzer analyses and when it may fit, and what the modes change.
#include "core/analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "core/tests/support/test_signals.h"

using namespace tessel;

namespace {

const std::vector<float> BLOCK(256, 0.0f);

void push_blocks(SpectralAnalyzer& a, int blocks) {
  for (int i = 0; i < blocks; ++i) a.push(BLOCK, BLOCK);
}

Settings with_mode(Mode m) {
  Settings s;
  s.mode = m;
  return s;
}

struct Analysis {
  int block;  // 1-based index of the block after which it ran
  FitDecision decision;
  bool operator==(const Analysis&) const = default;
};

// Feeds blocks of 256 samples, ticking after each as the worker does, and notes every analysis.
std::vector<Analysis> run(SpectralAnalyzer& a, int blocks) {
  std::vector<Analysis> out;
  for (int b = 1; b <= blocks; ++b) {
    const auto before = a.analyses();
    a.push(BLOCK, BLOCK);
    a.tick();
    if (a.analyses() != before) out.push_back({b, *a.last_decision()});
  }
  return out;
}

}  // namespace

// An analysis every 0.25 s of audio, a fit attempt at most every 0.5 s: with blocks of 256 the
// first analysis comes with the block that brings the count to 0.25 fs or more.
TEST(SpectralAnalyzer, AnalysisAndFitTiming) {
  struct Case {
    float fs;
    int every;  // blocks per analysis
  };
  for (const Case& c : {Case{48000, 47}, Case{44100, 44}, Case{8000, 8}, Case{96000, 94}, Case{768000, 750}}) {
    SCOPED_TRACE(::testing::Message() << c.fs << " Hz");
    const FitDecision none{false, 0.0f};
    struct ModeCase {
      Mode mode;
      FitDecision fit;
    };
    for (const ModeCase& m :
         {ModeCase{Mode::Follow, {true, 0.3f}}, ModeCase{Mode::Learn, {true, 0.1f}}, ModeCase{Mode::Hold, none}}) {
      SpectralAnalyzer a(c.fs, Fit{});
      a.apply_settings(with_mode(m.mode));
      const auto got = run(a, 4 * c.every + 1);
      const std::vector<Analysis> expected{
          {c.every, none}, {2 * c.every, m.fit}, {3 * c.every, none}, {4 * c.every, m.fit}};
      EXPECT_EQ(got, expected) << "mode " << int(m.mode);
    }
  }
}

TEST(SpectralAnalyzer, TickWithNothingDueChangesNothing) {
  SpectralAnalyzer a(48000, Fit{});
  push_blocks(a, 46);
  EXPECT_FALSE(a.tick());
  EXPECT_FALSE(a.tick());
  EXPECT_EQ(a.since_report(), 46u * 256);
  EXPECT_EQ(a.since_fit(), 46u * 256);
  EXPECT_EQ(a.analyses(), 0u);
  // Unequal arrays: only the pairs count.
  a.push(std::vector<float>(10), std::vector<float>(3));
  EXPECT_EQ(a.since_report(), 46u * 256 + 3);
}

// Leaving LEARN forces an analysis with a fit attempt at the LEARN threshold at the next tick,
// whatever the mode it goes to and however little audio came since the last analysis.
TEST(SpectralAnalyzer, LeavingLearnForcesAFitAttempt) {
  for (Mode to : {Mode::Hold, Mode::Follow}) {
    for (int blocks_before : {3, 60, 93}) {
      SCOPED_TRACE(::testing::Message() << "to mode " << int(to) << " after " << blocks_before << " blocks");
      SpectralAnalyzer a(48000, Fit{});
      a.apply_settings(with_mode(Mode::Learn));
      run(a, blocks_before);
      const auto since_fit = a.since_fit();
      a.apply_settings(with_mode(to));
      EXPECT_TRUE(a.force());
      const auto got = run(a, 1);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].decision, (FitDecision{true, 0.1f}));
      EXPECT_FALSE(a.force());
      EXPECT_EQ(a.since_report(), 0u);
      // The fit counter restarts only if a regular attempt was due anyway.
      const auto reached = since_fit + 256;
      EXPECT_EQ(a.since_fit(), reached >= 24000 ? 0u : reached);
      // Then the regular timing resumes: in HOLD analyses go on without fits.
      for (const auto& later : run(a, 200)) {
        if (to == Mode::Hold) {
          EXPECT_FALSE(later.decision.fit) << "block " << later.block;
        }
      }
    }
  }
}

TEST(SpectralAnalyzer, ModeTransitions) {
  struct Case {
    Mode from, to;
    bool force;
  };
  for (const Case& c : {Case{Mode::Follow, Mode::Learn, false}, Case{Mode::Hold, Mode::Learn, false},
                        Case{Mode::Learn, Mode::Hold, true}, Case{Mode::Learn, Mode::Follow, true},
                        Case{Mode::Hold, Mode::Follow, false}, Case{Mode::Follow, Mode::Hold, false},
                        Case{Mode::Learn, Mode::Learn, false}}) {
    SpectralAnalyzer a(44100, Fit{});
    a.apply_settings(with_mode(c.from));
    push_blocks(a, 10);
    Settings s = with_mode(c.to);
    s.low = 100.0f;
    a.apply_settings(s);
    EXPECT_EQ(a.force(), c.force) << int(c.from) << " to " << int(c.to);
    EXPECT_EQ(a.settings(), s);
    EXPECT_EQ(a.since_report(), 2560u);  // no transition touches the timing
    EXPECT_EQ(a.frames(), 0u);
  }
}

TEST(SpectralAnalyzer, StartsFromTheInitialFitAndBuiltInSettings) {
  Fit fit;
  fit.count = 1;
  fit.sections[0] = {200.0f, 1.0f};
  SpectralAnalyzer a(48000, fit);
  EXPECT_EQ(a.current_fit(), fit);
  EXPECT_EQ(a.settings(), Settings{});
  EXPECT_FALSE(a.force());
  EXPECT_EQ(a.frames(), 0u);
}

TEST(AnalysisReport, DefaultIsTheEditorsStartingReport) {
  const AnalysisReport r{};
  EXPECT_EQ(r.status, AnalysisStatus::Listening);
  EXPECT_EQ(r.fit, Fit{});
  EXPECT_EQ(r.band_low_hz, 60.0f);
  EXPECT_EQ(r.band_high_hz, 6000.0f);
  EXPECT_EQ(r.frames, 0u);
  EXPECT_EQ(r.cancellation_cost_db + r.recovered_db + r.offset_ms + r.offset_confidence + r.delay_spread_ms, 0.0f);
  EXPECT_FALSE(r.fit_changed);
  for (const auto& p : r.points) EXPECT_EQ(p, PhasePoint{});
  for (const auto& b : r.bands) EXPECT_EQ(b, BandLevel{});
  EXPECT_EQ(r.points.size(), 96u);
  EXPECT_EQ(r.bands.size(), 10u);
}

// A single NaN in either layer must not leave the analysis reading "unrelated" for the rest of the
// session: two identical layers still measure as related once the sample has passed.
TEST(SpectralAnalyzer, ANonFiniteSampleDoesNotEndTheMeasurement) {
  for (bool in_side : {false, true}) {
    SCOPED_TRACE(in_side ? "sidechain" : "main");
    SpectralAnalyzer a(48000, Fit{});
    a.apply_settings(with_mode(Mode::Hold));  // no fit search: the status alone is looked at
    tessel::testing::Noise gen(3);
    std::vector<float> main(256), side(256);
    std::optional<AnalysisResult> last;
    for (int b = 0; b < 3 * 48000 / 256; ++b) {
      for (std::size_t i = 0; i < 256; ++i) main[i] = side[i] = 0.3f * gen.next();
      if (b == 100) (in_side ? side : main)[17] = NAN;
      a.push(main, side);
      if (auto r = a.tick()) last = r;
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(last->report.status, AnalysisStatus::Measuring);
    EXPECT_GT(a.frames(), 50u);
  }
}
