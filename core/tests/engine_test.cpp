// The block processor, sample by sample, driven directly with nothing on the other side of its
// queues: the test plays the worker by pushing fits and reading blocks.
#include "core/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/denormal_guard.h"
#include "core/tests/support/alloc_counter.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/reference_engine.h"

using namespace tessel;
using tessel::testing::AllocationCounter;
using tessel::testing::make_fit;

namespace {

using Channels = std::vector<std::vector<float>>;

Channels noise(std::size_t channels, std::size_t frames, unsigned seed, float amplitude = 0.5f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  Channels out(channels, std::vector<float>(frames));
  for (auto& ch : out)
    for (auto& x : ch) x = d(rng);
  return out;
}

Channels constant(std::size_t channels, std::size_t frames, float v) {
  return Channels(channels, std::vector<float>(frames, v));
}

Fit test_fit(bool flip = true) {
  Fit f;
  f.count = 3;
  f.sections = {{{80, 0.7f}, {300, 1.5f}, {2000, 0.5f}, {1000, 0.7f}}};
  f.flip = flip;
  return f;
}

Fit flip_only() {
  Fit f;
  f.flip = true;
  return f;
}

// One engine with the plug-in's meter state and queue beside it.
struct Rig {
  explicit Rig(float fs = 48000.0f, std::uint32_t channels = 2) {
    auto built = Engine::build(fs, channels);
    EXPECT_EQ(built.error, nullptr);
    engine = std::move(built.engine);
    meter.interval = static_cast<std::uint64_t>(fs / 30.0f);
  }

  // Processes frames [start, start + count) of main in place; side may be empty (no sidechain).
  void run(Channels& main, const Channels& side, std::size_t start, std::size_t count) {
    float* m[2] = {};
    const float* s[2] = {};
    for (std::size_t c = 0; c < main.size(); ++c) m[c] = main[c].data() + start;
    for (std::size_t c = 0; c < side.size(); ++c) s[c] = side[c].data() + start;
    AudioBuffers io;
    io.main = m;
    io.main_channels = static_cast<std::uint32_t>(main.size());
    io.side = side.empty() ? nullptr : s;
    io.side_channels = static_cast<std::uint32_t>(side.size());
    io.side_frames = static_cast<std::uint32_t>(count);
    io.frames = static_cast<std::uint32_t>(count);
    engine->process(settings, io, meter, meters);
  }
  // The whole of main in blocks of block frames.
  void run_blocks(Channels& main, const Channels& side, std::size_t block) {
    const std::size_t n = main[0].size();
    for (std::size_t start = 0; start < n; start += block) run(main, side, start, std::min(block, n - start));
  }
  AnalysisChannels& analysis() { return *engine->analysis_channels(); }

  std::unique_ptr<Engine> engine;
  Settings settings;
  MeterState meter;
  MeterQueue meters{METER_QUEUE_CAPACITY};
};

}  // namespace

TEST(Engine, BuildAcceptsOnlySupportedRatesAndChannelCounts) {
  struct Case {
    float fs;
    std::uint32_t channels;
    const char* error;
    std::uint64_t warm;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{7999, 2, "unsupported sample rate", 0}, Case{768001, 1, "unsupported sample rate", 0},
                        Case{NAN, 2, "unsupported sample rate", 0}, Case{inf, 2, "unsupported sample rate", 0},
                        Case{48000, 0, "unsupported channel count", 0}, Case{48000, 3, "unsupported channel count", 0},
                        Case{8000, 1, nullptr, 320}, Case{44100, 2, nullptr, 1764}, Case{48000, 2, nullptr, 1920},
                        Case{768000, 2, nullptr, 30720}}) {
    SCOPED_TRACE(::testing::Message() << c.fs << " Hz, " << c.channels << " channels");
    auto built = Engine::build(c.fs, c.channels);
    if (c.error) {
      EXPECT_EQ(built.engine, nullptr);
      EXPECT_STREQ(built.error, c.error);
      continue;
    }
    ASSERT_NE(built.engine, nullptr);
    EXPECT_EQ(built.engine->warm_length(), c.warm);
    EXPECT_EQ(built.engine->fade_length(), c.warm);
    EXPECT_EQ(built.engine->crossfade(), Crossfade::Idle);
    EXPECT_EQ(built.engine->current_chain().fit(), Fit{});
    EXPECT_FALSE(built.engine->sidechain_seen());
  }
}

// Bypass is a hard switch: whatever the Listen choice, the gain, the alignment or a running
// crossfade, the host gets its input back bit for bit.
TEST(Engine, BypassIsBitExactForEveryListenChoice) {
  for (Listen listen : {Listen::Layer, Listen::Sum, Listen::SumDry}) {
    for (std::uint32_t channels : {1u, 2u}) {
      SCOPED_TRACE(::testing::Message() << "listen " << int(listen) << ", " << channels << " channels");
      Rig rig(48000, channels);
      rig.engine->install_fit(test_fit());
      rig.settings.listen = listen;
      rig.settings.output = 6.0f;
      rig.settings.bypass = true;
      rig.analysis().fits.push(test_fit(false));  // a crossfade runs through the block
      const Channels in = noise(channels, 6000, 3);
      Channels io = in;
      rig.run_blocks(io, noise(2, 6000, 4), 512);
      EXPECT_EQ(io, in);
      EXPECT_EQ(rig.engine->current_chain().fit(), test_fit(false));  // everything else kept running
    }
  }
}

TEST(Engine, DefaultStateIsBitExact) {
  for (std::uint32_t channels : {1u, 2u}) {
    Rig rig(44100, channels);
    const Channels in = noise(channels, 5000, 5);
    Channels io = in;
    rig.run_blocks(io, noise(channels, 5000, 6), 333);
    EXPECT_EQ(io, in) << channels << " channels";
  }
}

// The same audio gives the same samples whatever the host's block size.
TEST(Engine, OutputDoesNotDependOnBlockSize) {
  const Channels in = noise(2, 9000, 7), side = noise(2, 9000, 8);
  Channels reference;
  for (std::size_t block : {4096u, 1u, 37u, 256u}) {
    Rig rig;
    rig.engine->install_fit(test_fit());
    rig.settings.listen = Listen::Sum;
    rig.settings.output = -3.0f;
    rig.analysis().fits.push(test_fit(false));
    Channels io = in;
    rig.run_blocks(io, side, block);
    if (reference.empty())
      reference = io;
    else
      EXPECT_EQ(io, reference) << "blocks of " << block;
  }
}

TEST(Engine, OutputGainJumpsOnceThenGlides) {
  // The first settings after the build set the gain without a ramp.
  for (auto [db, gain] : {std::pair{-12.0f, 0.25118864f}, std::pair{12.0f, 3.9810717f}}) {
    Rig rig;
    rig.settings.output = db;
    Channels io = constant(2, 64, 1.0f);
    rig.run(io, {}, 0, 64);
    EXPECT_FLOAT_EQ(rig.engine->gain_target(), gain);
    EXPECT_EQ(io[0][0], rig.engine->gain_target()) << db;
    EXPECT_EQ(io[1][63], rig.engine->gain_target()) << db;
  }
  // Later changes glide to the target and settle there.
  for (auto [db, gain] : {std::pair{-12.0f, 0.25118864f}, std::pair{12.0f, 3.9810717f}}) {
    Rig rig;
    Channels io = constant(2, 48000, 1.0f);
    rig.run(io, {}, 0, 1);
    rig.settings.output = db;
    rig.run(io, {}, 1, 47999);
    EXPECT_FLOAT_EQ(io[0][47999], gain) << db;
    EXPECT_EQ(rig.engine->gain(), rig.engine->gain_target()) << db;
  }
  // 0 to -12 dB: one time constant (20 ms, 960 samples at 48 kHz) covers 1 - 1/e of the way.
  Rig rig;
  Channels io = constant(1, 2000, 1.0f);
  rig.run(io, {}, 0, 10);
  rig.settings.output = -12.0f;
  rig.run(io, {}, 10, 1990);
  const float covered = (1.0f - io[0][10 + 959]) / (1.0f - 0.25118864f);
  EXPECT_NEAR(covered, 1.0f - std::exp(-1.0f), 0.002f);
  EXPECT_LT((1.0f - io[0][10 + 958]) / (1.0f - 0.25118864f), covered);
}

// What each Listen choice sends to the output, against the formulas, with and without a sidechain.
TEST(Engine, ListenChoicesMixTheLayers) {
  struct Case {
    std::uint32_t channels;
    std::size_t side_channels;
    Listen listen;
  };
  const float gain = std::pow(10.0f, -6.0f / 20.0f);
  for (const Case& c :
       {Case{2, 2, Listen::Layer}, Case{2, 2, Listen::Sum}, Case{2, 2, Listen::SumDry}, Case{1, 2, Listen::Sum},
        Case{1, 2, Listen::SumDry}, Case{1, 1, Listen::Sum}, Case{2, 1, Listen::Sum}, Case{2, 0, Listen::Sum},
        Case{2, 0, Listen::SumDry}, Case{1, 0, Listen::Sum}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, sidechain " << c.side_channels << ", listen "
                                      << int(c.listen));
    const std::size_t n = 3000;
    const Channels in = noise(c.channels, n, 11), side = noise(c.side_channels, n, 12);
    // The aligned layer alone, from a chain of our own.
    AlignmentChain chain;
    chain.build(test_fit(), 48000);
    Channels y = in;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t ch = 0; ch < c.channels; ++ch) y[ch][i] = chain.process(static_cast<int>(ch), in[ch][i]);

    Rig rig(48000, c.channels);
    rig.engine->install_fit(test_fit());
    rig.settings.listen = c.listen;
    rig.settings.output = -6.0f;
    Channels io = in;
    rig.run(io, side, 0, n);
    for (std::size_t ch = 0; ch < c.channels; ++ch) {
      for (std::size_t i = 0; i < n; i += 97) {
        float s = 0.0f;
        if (c.channels == 1 && c.side_channels >= 2)
          s = (side[0][i] + side[1][i]) * 0.5f;  // a stereo sidechain folded for a mono layer
        else if (ch < c.side_channels)
          s = side[ch][i];
        const float dry = c.listen == Listen::SumDry ? in[ch][i] : y[ch][i];
        const float expected = (c.listen == Listen::Layer ? dry : dry + s) * gain;
        ASSERT_EQ(io[ch][i], expected) << "channel " << ch << " sample " << i;
      }
    }
  }
}

TEST(Engine, MissingOrShortSidechainReadsZero) {
  Rig rig;
  rig.settings.listen = Listen::Sum;
  Rig layer;
  const Channels in = noise(2, 600, 13);
  Channels io = in, io_layer = in;
  Channels side = noise(2, 600, 14);
  // A sidechain buffer of 100 frames under a block of 600.
  float* m[2] = {io[0].data(), io[1].data()};
  const float* s[2] = {side[0].data(), side[1].data()};
  AudioBuffers buffers{m, 2, s, 2, 100, 600};
  rig.engine->process(rig.settings, buffers, rig.meter, rig.meters);
  layer.run(io_layer, {}, 0, 600);
  for (std::size_t i = 0; i < 600; ++i) {
    ASSERT_EQ(io[0][i], i < 100 ? in[0][i] + side[0][i] : io_layer[0][i]) << i;
    ASSERT_EQ(io[1][i], i < 100 ? in[1][i] + side[1][i] : io_layer[1][i]) << i;
  }
}

// Without a sidechain Sum equals Layer, the side meter reads its floor and nothing is seen.
TEST(Engine, NoSidechain) {
  Rig sum, layer;
  sum.settings.listen = Listen::Sum;
  const Channels in = noise(2, 3200, 15);
  Channels a = in, b = in;
  sum.run_blocks(a, {}, 128);
  layer.run_blocks(b, {}, 128);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(sum.engine->sidechain_seen());
  MeterSnapshot snap;
  ASSERT_TRUE(sum.meters.pop(snap));
  EXPECT_EQ(snap.side_level_db, -120.0f);
  EXPECT_EQ(snap.side_peak_db, -120.0f);
  EXPECT_FALSE(snap.sidechain_seen);
  EXPECT_GT(snap.main_level_db, -20.0f);
}

TEST(Engine, SidechainSeenAboveThreeTimesTenToTheMinusFive) {
  struct Case {
    float level;
    std::uint32_t channels;
    bool seen;
  };
  for (const Case& c : {Case{1e-5f, 2, false}, Case{1e-5f, 1, false}, Case{2.9e-5f, 1, false}, Case{4e-5f, 2, true},
                        Case{4e-5f, 1, true}, Case{-4e-5f, 1, true}}) {
    Rig rig(48000, c.channels);
    Channels io = noise(c.channels, 1, 16);
    rig.run(io, constant(c.channels, 1, c.level), 0, 1);
    EXPECT_EQ(rig.engine->sidechain_seen(), c.seen) << c.level << " at the first sample";
    Channels more = noise(c.channels, 20000, 17);
    rig.run(more, constant(c.channels, 20000, c.level), 0, 20000);
    EXPECT_EQ(rig.engine->sidechain_seen(), c.seen) << c.level << " after 20000 samples";
    rig.engine->reset();  // only a new engine forgets it
    EXPECT_EQ(rig.engine->sidechain_seen(), c.seen);
  }
}

// The worker gets the dry main layer and the sidechain, each as the mean of its channels, 256
// frames at a time, across the host's block boundaries.
TEST(Engine, AudioBlocksCarryTheChannelMeansAcrossHostBlocks) {
  Rig rig;
  rig.engine->install_fit(test_fit());
  const Channels in = noise(2, 300, 18), side = noise(2, 300, 19);
  Channels io = in;
  rig.run(io, side, 0, 100);
  rig.run(io, side, 100, 155);
  EXPECT_EQ(rig.analysis().blocks.size_approx(), 0u);
  rig.run(io, side, 255, 1);  // the 156th sample of the second block completes the first block
  EXPECT_EQ(rig.analysis().blocks.size_approx(), 1u);
  EXPECT_EQ(rig.engine->block_position(), 0u);
  rig.run(io, side, 256, 44);
  EXPECT_EQ(rig.engine->block_position(), 44u);
  AudioBlock block;
  ASSERT_TRUE(rig.analysis().blocks.pop(block));
  for (std::size_t i = 0; i < BLOCK_FRAMES; ++i) {
    ASSERT_EQ(block.main()[i], (in[0][i] + in[1][i]) / 2.0f) << i;
    ASSERT_EQ(block.side()[i], (side[0][i] + side[1][i]) / 2.0f) << i;
  }
  // Mono: the folded sidechain goes to the worker.
  Rig mono(48000, 1);
  Channels one = noise(1, 256, 20);
  mono.run(one, side, 0, 256);
  ASSERT_TRUE(mono.analysis().blocks.pop(block));
  EXPECT_EQ(block.side()[17], (side[0][17] + side[1][17]) * 0.5f);
}

TEST(Engine, ResetDiscardsAPartlyFilledBlock) {
  Rig rig;
  Channels io = noise(2, 356, 21);
  const Channels in = io;
  rig.run(io, {}, 0, 100);
  rig.engine->reset();
  EXPECT_EQ(rig.engine->block_position(), 0u);
  rig.run(io, {}, 100, 256);
  AudioBlock block;
  ASSERT_TRUE(rig.analysis().blocks.pop(block));
  EXPECT_EQ(block.main()[0], (in[0][100] + in[1][100]) / 2.0f);
  EXPECT_FALSE(rig.analysis().blocks.pop(block));
}

TEST(Engine, TheSixtyFifthWaitingBlockIsTheFirstDropped) {
  Rig rig;
  Channels io = noise(2, 256 * 68, 22);
  rig.run(io, {}, 0, 256 * 64);
  EXPECT_EQ(rig.analysis().skipped_blocks.load(), 0u);
  EXPECT_EQ(rig.analysis().blocks.size_approx(), 64u);
  rig.run(io, {}, 256 * 64, 255);
  EXPECT_EQ(rig.analysis().skipped_blocks.load(), 0u);
  rig.run(io, {}, 256 * 64 + 255, 1);
  EXPECT_EQ(rig.analysis().skipped_blocks.load(), 1u);
  rig.run(io, {}, 256 * 65, 256 * 3);
  EXPECT_EQ(rig.analysis().skipped_blocks.load(), 4u);
  // The count reaches the editor in every snapshot.
  Channels more = noise(2, 1600, 23);
  rig.run(more, {}, 0, 1600);
  MeterSnapshot snap;
  while (rig.meters.pop(snap)) {
  }
  EXPECT_GE(snap.skipped_blocks, 4u);
  // Once the worker has taken a block, the next one gets in.
  AudioBlock block;
  ASSERT_TRUE(rig.analysis().blocks.pop(block));
  const auto skipped = rig.analysis().skipped_blocks.load();
  Channels again = noise(2, 256, 24);
  rig.run(again, {}, 0, 256);
  EXPECT_EQ(rig.analysis().skipped_blocks.load(), skipped);
}

// A fit taken at sample 0 settles unheard for the warm length, then fades in linearly and is
// heard alone after warm + fade samples. Flip only, on a constant input: y = 1 - 2t.
TEST(Engine, CrossfadeTiming) {
  for (float fs : {48000.0f, 44100.0f}) {
    SCOPED_TRACE(::testing::Message() << fs << " Hz");
    Rig rig(fs);
    const std::size_t len = rig.engine->warm_length();
    rig.analysis().fits.push(flip_only());
    Channels io = constant(2, 2 * len + 100, 1.0f);
    rig.run_blocks(io, {}, 1000);
    for (std::size_t j = 0; j < io[0].size(); ++j) {
      float expected = 1.0f;
      if (j >= 2 * len) {
        expected = -1.0f;
      } else if (j > len) {
        const float t = 1.0f - static_cast<float>(2 * len - j) / static_cast<float>(len);
        expected = 1.0f + (-1.0f - 1.0f) * t;
      }
      ASSERT_EQ(io[0][j], expected) << "sample " << j;
      ASSERT_EQ(io[1][j], expected) << "sample " << j;
    }
    EXPECT_FLOAT_EQ(io[0][len + 1], 1.0f - 2.0f / static_cast<float>(len));  // first weight 1/len
    EXPECT_EQ(rig.engine->crossfade(), Crossfade::Idle);
    EXPECT_EQ(rig.engine->current_chain().fit(), flip_only());
  }
}

// Fits that arrive during a change wait and are taken one at a time, each with its own change.
TEST(Engine, QueuedFitsAreTakenOneAtATime) {
  Rig rig;
  Fit a = flip_only(), b = test_fit(false);
  rig.analysis().fits.push(a);
  rig.analysis().fits.push(b);
  Channels io = noise(2, 3839, 25);
  rig.run(io, {}, 0, 3839);
  EXPECT_EQ(rig.engine->crossfade(), Crossfade::Fading);
  EXPECT_EQ(rig.engine->crossfade_counter(), 1u);
  Channels one = noise(2, 1, 26);
  rig.run(one, {}, 0, 1);
  EXPECT_EQ(rig.engine->current_chain().fit(), a);
  EXPECT_EQ(rig.engine->crossfade(), Crossfade::Idle);
  rig.run(one, {}, 0, 1);  // the next sample takes the second fit
  EXPECT_EQ(rig.engine->crossfade(), Crossfade::Warming);
  EXPECT_EQ(rig.engine->crossfade_counter(), 1919u);
  Channels rest = noise(2, 3839, 27);
  rig.run(rest, {}, 0, 3839);
  EXPECT_EQ(rig.engine->current_chain().fit(), b);
  EXPECT_EQ(rig.engine->crossfade(), Crossfade::Idle);
}

// Reset in the middle of a change makes the new alignment heard at once, from a clear state.
TEST(Engine, ResetCompletesARunningCrossfade) {
  for (std::size_t before : {500u, 2500u}) {  // Warming, Fading
    Rig rig;
    rig.analysis().fits.push(test_fit());
    Channels io = noise(2, before, 28);
    rig.run(io, {}, 0, before);
    ASSERT_NE(rig.engine->crossfade(), Crossfade::Idle);
    rig.settings.output = -6.0f;
    Channels one = noise(2, 1, 29);
    rig.run(one, {}, 0, 1);
    rig.engine->reset();
    EXPECT_EQ(rig.engine->crossfade(), Crossfade::Idle);
    EXPECT_EQ(rig.engine->current_chain().fit(), test_fit());
    EXPECT_EQ(rig.engine->gain(), rig.engine->gain_target());
    // The output is now a fresh chain of the new fit, at the target gain.
    const Channels in = noise(2, 400, 30);
    Channels out = in;
    rig.run(out, {}, 0, 400);
    AlignmentChain fresh;
    fresh.build(test_fit(), 48000);
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (std::size_t i = 0; i < 400; ++i) ASSERT_EQ(out[1][i], fresh.process(1, in[1][i]) * gain) << i;
  }
}

// A snapshot every fs / 30 samples, whatever the block size, with the levels since the last one.
TEST(Engine, MeterSnapshotsEverySampleRateOverThirtySamples) {
  Rig rig;
  Channels io = constant(2, 1600 * 3 + 10, 0.5f);
  Channels side(2, std::vector<float>(io[0].size(), 0.0f));
  for (std::size_t i = 0; i < side[0].size(); ++i) side[0][i] = side[1][i] = (i % 2 ? 0.1f : -0.1f);
  std::vector<std::size_t> at;
  MeterSnapshot snap;
  for (std::size_t i = 0; i < io[0].size(); i += 7) {
    rig.run(io, side, i, std::min<std::size_t>(7, io[0].size() - i));
    while (rig.meters.pop(snap)) at.push_back(i);
  }
  // Found in the 7-sample blocks holding the 1600th, 3200th and 4800th sample.
  EXPECT_EQ(at, (std::vector<std::size_t>{1599 / 7 * 7, 3199 / 7 * 7, 4799 / 7 * 7}));
  EXPECT_NEAR(snap.main_level_db, 10.0f * std::log10(0.25f), 1e-5f);
  EXPECT_NEAR(snap.side_level_db, -20.0f, 1e-5f);
  EXPECT_NEAR(snap.side_peak_db, -20.0f, 1e-5f);
  EXPECT_EQ(snap.sample_rate, 48000.0f);
  EXPECT_TRUE(snap.sidechain_seen);
  EXPECT_EQ(rig.meter.counter, 10u);

  // Silence reads the floors; an unread queue keeps the newest two.
  Rig quiet;
  Channels zeros = constant(2, 1600 * 5, 0.0f);
  quiet.run(zeros, zeros, 0, zeros[0].size());
  EXPECT_EQ(quiet.meters.size_approx(), 2u);
  ASSERT_TRUE(quiet.meters.pop(snap));
  EXPECT_EQ(snap.main_level_db, -120.0f);
  EXPECT_EQ(snap.side_peak_db, -120.0f);
  EXPECT_FALSE(snap.sidechain_seen);
}

TEST(Engine, MeterLevelFormulas) {
  EXPECT_EQ(mean_square_db(0.0, 0), -120.0f);
  EXPECT_EQ(mean_square_db(1600.0, 1600), 0.0f);
  EXPECT_NEAR(mean_square_db(16.0, 1600), -20.0f, 1e-5f);
  EXPECT_EQ(mean_square_db(1e-20, 1), -120.0f);
  EXPECT_EQ(peak_db(0.0f), -120.0f);
  EXPECT_EQ(peak_db(1.0f), 0.0f);
  EXPECT_NEAR(peak_db(0.5f), -6.0206f, 1e-4f);
}

// The worker hears of every change once, at the next process call, and of the first settings
// even when they equal its own starting values.
TEST(Engine, SettingsReachTheWorkerOnlyWhenTheyChange) {
  Rig rig;
  Settings got;
  EXPECT_EQ(rig.engine->apply_settings(Settings{}), nullptr);
  ASSERT_TRUE(rig.analysis().settings.pop(got));
  EXPECT_EQ(got, Settings{});
  Channels io = noise(2, 64, 31);
  rig.run(io, {}, 0, 64);
  EXPECT_FALSE(rig.analysis().settings.pop(got));
  // Two changes before the worker looks: only the last one waits for it.
  rig.settings.listen = Listen::Sum;
  rig.run(io, {}, 0, 0);  // a call with no frames still reads the settings
  rig.settings.bypass = true;
  rig.run(io, {}, 0, 64);
  ASSERT_TRUE(rig.analysis().settings.pop(got));
  EXPECT_EQ(got, rig.settings);
  EXPECT_FALSE(rig.analysis().settings.pop(got));
  // Rejected settings change nothing and send nothing.
  Settings bad = rig.settings;
  bad.output = NAN;
  EXPECT_STREQ(rig.engine->apply_settings(bad), "non-finite setting");
  bad.output = 13.0f;
  const Channels in = io;
  rig.settings = bad;
  rig.run(io, {}, 0, 64);
  EXPECT_EQ(io, in);  // still bypassed
  EXPECT_EQ(rig.engine->settings().output, 0.0f);
  EXPECT_FALSE(rig.analysis().settings.pop(got));
}

TEST(Engine, ProcessFlushesDenormalsAndRestoresTheMode) {
  volatile float tiny = 1e-39f;  // a denormal
  EXPECT_NE(tiny * 1.0f, 0.0f);
  {
    DenormalGuard guard;
    EXPECT_EQ(tiny * 1.0f, 0.0f);
  }
  EXPECT_NE(tiny * 1.0f, 0.0f);
  // Inside process denormals read as zero: in the default state (which passes normal samples
  // bit for bit, times a gain of 1) a denormal input sample comes out as zero, while the smallest
  // normal one passes. Without the guard the denormals would come out as they went in.
  for (std::uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(::testing::Message() << channels << " channels");
    Rig rig(48000, channels);
    const float smallest = std::numeric_limits<float>::min();
    Channels io(channels, {1e-39f, -1e-39f, smallest, std::numeric_limits<float>::denorm_min(), 0.5f});
    rig.run(io, {}, 0, 5);
    for (const auto& ch : io) EXPECT_EQ(ch, (std::vector<float>{0.0f, 0.0f, smallest, 0.0f, 0.5f}));
  }
  // The chain's state decays into the denormal range on silence; the engine must leave the
  // caller's mode as it found it.
  Rig rig;
  rig.engine->install_fit(test_fit());
  Channels io = noise(2, 64, 32);
  rig.run(io, {}, 0, 64);
  rig.engine->reset();
  EXPECT_NE(tiny * 1.0f, 0.0f);
}

// The audio thread's whole job, including a fit pick-up, crossfades, meter publishing, settings
// changes and a full block queue, never touches the heap.
TEST(Engine, ProcessNeverAllocates) {
  Rig rig;
  Channels io = noise(2, 512, 33), side = noise(2, 512, 34);
  for (int i = 0; i < 3; ++i) rig.analysis().fits.push(i % 2 ? test_fit() : flip_only());
  AllocationCounter allocations;
  for (int call = 0; call < 200; ++call) {
    rig.settings.listen = static_cast<Listen>(call % 3);
    rig.settings.output = static_cast<float>(call % 7) - 3.0f;
    rig.run(io, side, 0, 512);
    if (call == 100) rig.engine->reset();
  }
  EXPECT_EQ(allocations.count(), 0u);
  EXPECT_GT(rig.analysis().skipped_blocks.load(), 0u);
  EXPECT_EQ(rig.analysis().fits.size_approx(), 0u);
  EXPECT_EQ(rig.meters.size_approx(), 2u);
}

// A NaN or infinite sample from the host reads as silence: it never reaches the chains' state,
// the blocks sent to the analysis or the meters, so the output is exactly what the same audio
// with a zero in its place gives. Bypass still hands the input back bit for bit.
TEST(Engine, NonFiniteInputReadsAsSilence) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Bad {
    bool side;
    std::size_t channel, frame;
    float value;
  };
  const Bad bad[] = {{false, 0, 100, NAN}, {false, 1, 1300, inf}, {true, 0, 2500, -inf}, {true, 1, 3700, NAN}};
  for (std::uint32_t channels : {1u, 2u}) {
    for (Listen listen : {Listen::Layer, Listen::Sum, Listen::SumDry}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels, listen " << int(listen));
      const Channels in = noise(channels, 6000, 40), side = noise(2, 6000, 41);
      Channels dirty_in = in, dirty_side = side, clean_in = in, clean_side = side;
      for (const Bad& b : bad) {
        if (!b.side && b.channel >= channels) continue;
        (b.side ? dirty_side : dirty_in)[b.channel][b.frame] = b.value;
        (b.side ? clean_side : clean_in)[b.channel][b.frame] = 0.0f;
      }
      Rig dirty, clean;
      for (Rig* rig : {&dirty, &clean}) {
        rig->engine = Engine::build(48000, channels).engine;
        rig->engine->install_fit(test_fit());
        rig->settings.listen = listen;
        rig->analysis().fits.push(test_fit(false));  // both chains run through the bad samples
      }
      dirty.run_blocks(dirty_in, dirty_side, 512);
      clean.run_blocks(clean_in, clean_side, 512);
      for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < in[0].size(); ++i) {
          ASSERT_TRUE(std::isfinite(dirty_in[c][i])) << "channel " << c << " sample " << i;
          ASSERT_EQ(dirty_in[c][i], clean_in[c][i]) << "channel " << c << " sample " << i;
        }
      AudioBlock block;
      std::size_t blocks = 0;
      while (dirty.analysis().blocks.pop(block)) {
        ++blocks;
        for (float x : block.samples) ASSERT_TRUE(std::isfinite(x));
      }
      EXPECT_EQ(blocks, 6000u / 256u);
      MeterSnapshot snap;
      std::size_t snaps = 0;
      while (dirty.meters.pop(snap)) {
        ++snaps;
        EXPECT_TRUE(std::isfinite(snap.main_level_db) && std::isfinite(snap.side_level_db) &&
                    std::isfinite(snap.side_peak_db));
      }
      EXPECT_EQ(snaps, 2u);

      // Bypassed, the host's own NaN and infinities come back untouched.
      Rig bypassed(48000, channels);
      bypassed.engine->install_fit(test_fit());
      bypassed.settings.listen = listen;
      bypassed.settings.bypass = true;
      Channels io = in;
      for (const Bad& b : bad)
        if (!b.side && b.channel < channels) io[b.channel][b.frame] = b.value;
      const Channels before = io;
      bypassed.run_blocks(io, dirty_side, 512);
      for (std::size_t c = 0; c < channels; ++c)
        EXPECT_EQ(std::memcmp(io[c].data(), before[c].data(), io[c].size() * sizeof(float)), 0);
    }
  }
}

// A main layer within a few dB of the float range, rung up by the allpass sections, summed with the
// sidechain or raised by Output, overflows single precision; the host still gets only finite samples,
// held at the largest float of their sign, in every Listen choice, layout and crossfade phase.
TEST(Engine, FiniteInputGivesFiniteOutput) {
  const float largest = std::numeric_limits<float>::max();
  Fit four = test_fit();
  four.count = 4;
  for (const float level : {8e37f, 2.5e38f, largest}) {
    for (const float output_db : {0.0f, 12.0f}) {
      for (std::uint32_t channels : {1u, 2u}) {
        for (Listen listen : {Listen::Layer, Listen::Sum, Listen::SumDry}) {
          SCOPED_TRACE(::testing::Message() << "level " << level << ", output " << output_db << " dB, " << channels
                                            << " channels, listen " << int(listen));
          Rig rig(48000, channels);
          rig.engine->install_fit(four);
          rig.settings.listen = listen;
          rig.settings.output = output_db;
          rig.analysis().fits.push(test_fit(false));  // a crossfade from the first block on
          // A full-scale 40 Hz square in both layers, the sidechain in phase: the sum doubles it.
          Channels in(channels, std::vector<float>(9600)), side(2, std::vector<float>(9600));
          for (std::size_t i = 0; i < 9600; ++i) {
            const float v = (i / 600) % 2 ? level : -level;
            for (auto& ch : in) ch[i] = v;
            for (auto& ch : side) ch[i] = v;
          }
          rig.run_blocks(in, side, 512);
          float peak = 0;
          for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < in[c].size(); ++i) {
              ASSERT_TRUE(std::isfinite(in[c][i])) << "channel " << c << " sample " << i << ": " << in[c][i];
              peak = std::fmax(peak, std::fabs(in[c][i]));
            }
          const double sum_peak = double(level) * std::pow(10.0, output_db / 20.0) * (listen == Listen::Layer ? 1 : 2);
          if (sum_peak > largest) {
            EXPECT_EQ(peak, largest);  // held at the largest float, not silenced
          }
        }
      }
    }
  }
}

// The engine against its old processing kept in ReferenceEngine (fit looked for on every frame, the
// scalar chain per channel): output, meter snapshots, analysis blocks and crossfade state identical
// bit for bit after every call, through changes of alignment that queue up and end inside calls,
// non-finite input, a gain glide and every layout.
TEST(Engine, MatchesTheReferenceEngineBitForBit) {
  struct Case {
    const char* name;
    std::uint32_t channels, side_channels;
    Listen listen;
    bool bypass;
    std::vector<std::size_t> calls;  // frames per call, repeated
  };
  const Case cases[] = {
      {"stereo sum, calls of 256", 2, 2, Listen::Sum, false, {256}},
      {"stereo layer, calls of 1, 37 and 4096", 2, 0, Listen::Layer, false, {1, 37, 4096}},
      {"stereo sum dry, calls of 1000", 2, 1, Listen::SumDry, false, {1000}},
      {"mono folding a stereo sidechain, calls of 37", 1, 2, Listen::Sum, false, {37}},
      {"mono layer, calls of 3840 and 1", 1, 1, Listen::Layer, false, {3840, 1}},
      {"stereo bypassed", 2, 2, Listen::Sum, true, {512, 3}},
  };
  const float fs = 48000.0f;
  const std::size_t total = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(fs, c.channels);
    tessel::testing::ReferenceEngine ref(fs, c.channels);
    MeterState ref_meter = rig.meter;
    MeterQueue ref_meters{METER_QUEUE_CAPACITY};
    rig.settings.listen = c.listen;
    rig.settings.bypass = c.bypass;
    rig.settings.output = 3.0f;
    rig.engine->install_fit(test_fit(false));
    ref.install_fit(test_fit(false));

    Channels main = noise(c.channels, total, 40), side = noise(c.side_channels, total, 41, 0.3f);
    main[0][100] = std::numeric_limits<float>::quiet_NaN();
    main[c.channels - 1][5000] = std::numeric_limits<float>::infinity();
    if (c.side_channels > 0) side[0][7000] = -std::numeric_limits<float>::infinity();
    Channels ref_main = main;

    std::size_t at = 0;
    int changes = 0;
    for (std::size_t call = 0; at < total; ++call) {
      const Fit before = ref.current_chain().fit();
      // Fits: one at the start, then two at once (the second waits for the first change to end
      // inside a call), then one during a change; output moves to -9 dB on the way.
      const std::vector<Fit> arriving = call == 0    ? std::vector<Fit>{flip_only()}
                                        : call == 6  ? std::vector<Fit>{test_fit(), make_fit({{150, 2}})}
                                        : call == 11 ? std::vector<Fit>{test_fit(false)}
                                                     : std::vector<Fit>{};
      for (const Fit& f : arriving) {
        rig.analysis().fits.push(f);
        ref.analysis_channels()->fits.push(f);
      }
      if (call == 9) rig.settings.output = -9.0f;
      const std::size_t n = std::min(c.calls[call % c.calls.size()], total - at);
      rig.run(main, side, at, n);
      float* m[2] = {};
      const float* s[2] = {};
      for (std::size_t ch = 0; ch < ref_main.size(); ++ch) m[ch] = ref_main[ch].data() + at;
      for (std::size_t ch = 0; ch < side.size(); ++ch) s[ch] = side[ch].data() + at;
      const AudioBuffers io{m,
                            c.channels,
                            side.empty() ? nullptr : s,
                            c.side_channels,
                            static_cast<std::uint32_t>(n),
                            static_cast<std::uint32_t>(n)};
      ref.process(rig.settings, io, ref_meter, ref_meters);
      at += n;

      ASSERT_EQ(rig.engine->crossfade(), ref.crossfade()) << "after frame " << at;
      ASSERT_EQ(rig.engine->crossfade_counter(), ref.crossfade_counter()) << "after frame " << at;
      ASSERT_EQ(rig.engine->current_chain().fit(), ref.current_chain().fit()) << "after frame " << at;
      if (ref.current_chain().fit() != before) ++changes;
      for (std::size_t ch = 0; ch < c.channels; ++ch)
        ASSERT_EQ(0, std::memcmp(main[ch].data() + at - n, ref_main[ch].data() + at - n, n * sizeof(float)))
            << "channel " << ch << ", frames " << at - n << " to " << at;
      while (auto snap = rig.meters.pop()) {
        auto want = ref_meters.pop();
        ASSERT_TRUE(want.has_value());
        const auto fields = [](const MeterSnapshot& m) {
          return std::array<std::uint64_t, 6>{m.skipped_blocks,
                                              std::bit_cast<std::uint32_t>(m.main_level_db),
                                              std::bit_cast<std::uint32_t>(m.side_level_db),
                                              std::bit_cast<std::uint32_t>(m.side_peak_db),
                                              std::bit_cast<std::uint32_t>(m.sample_rate),
                                              m.sidechain_seen};
        };
        ASSERT_EQ(fields(*snap), fields(*want)) << "snapshot after frame " << at;
      }
      ASSERT_FALSE(ref_meters.pop().has_value());
      AudioBlock got, want;
      while (rig.analysis().blocks.pop(got)) {
        ASSERT_TRUE(ref.analysis_channels()->blocks.pop(want));
        ASSERT_EQ(0, std::memcmp(got.samples.data(), want.samples.data(), sizeof got.samples));
      }
      ASSERT_FALSE(ref.analysis_channels()->blocks.pop(want));
    }
    EXPECT_GE(changes, 3);  // the alignment did change, again and again
  }
}
