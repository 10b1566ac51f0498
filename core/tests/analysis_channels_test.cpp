// The messages between the audio thread and the worker, one thread at a time.
#include "core/analysis_channels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/tests/support/alloc_counter.h"

using namespace tessel;
using tessel::testing::AllocationCounter;

TEST(Settings, ValidationTexts) {
  struct Case {
    const char* what;
    Settings s;
    const char* error;
  };
  auto with = [](auto change) {
    Settings s;
    change(s);
    return s;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"defaults", Settings{}, nullptr},
      {"lowest bounds",
       with([](Settings& s) { s = {1, 0.3f, 30, 1000, -70, -12, Mode::Follow, Listen::Layer, false}; }), nullptr},
      {"highest bounds", with([](Settings& s) { s = {4, 5, 400, 12000, -30, 12, Mode::Hold, Listen::SumDry, true}; }),
       nullptr},
      {"NaN response", with([](Settings& s) { s.response = NAN; }), "non-finite setting"},
      {"infinite gate", with([inf](Settings& s) { s.gate = -inf; }), "non-finite setting"},
      {"NaN output beats a bad count", with([](Settings& s) { s.output = NAN, s.sections = 9; }), "non-finite setting"},
      {"no sections", with([](Settings& s) { s.sections = 0; }), "setting out of range"},
      {"five sections", with([](Settings& s) { s.sections = 5; }), "setting out of range"},
      {"response", with([](Settings& s) { s.response = 0.29f; }), "setting out of range"},
      {"low", with([](Settings& s) { s.low = 401; }), "setting out of range"},
      {"high", with([](Settings& s) { s.high = 999; }), "setting out of range"},
      {"gate", with([](Settings& s) { s.gate = -29; }), "setting out of range"},
      {"output", with([](Settings& s) { s.output = -12.001f; }), "setting out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisChannels channels;
    SettingsSender sender;
    const char* error = send_settings(channels, sender, c.s);
    if (c.error)
      EXPECT_STREQ(error, c.error);
    else
      EXPECT_EQ(error, nullptr);
    EXPECT_EQ(channels.settings.size_approx(), c.error ? 0u : 1u);  // a rejected record is never sent
  }
}

TEST(AnalysisChannels, SendSettingsOnlyOnChangeAndKeepsTheNewest) {
  AnalysisChannels channels;
  SettingsSender sender;
  Settings s;
  EXPECT_EQ(send_settings(channels, sender, s), nullptr);
  EXPECT_EQ(send_settings(channels, sender, s), nullptr);
  EXPECT_EQ(channels.settings.size_approx(), 1u);
  s.gate = -40.0f;
  send_settings(channels, sender, s);
  s.gate = -50.0f;  // back again: still a change from the last one sent
  send_settings(channels, sender, s);
  Settings got;
  ASSERT_TRUE(channels.settings.pop(got));
  EXPECT_EQ(got, s);
  EXPECT_FALSE(channels.settings.pop(got));
  // A fresh sender (a new activation) always sends.
  SettingsSender fresh;
  send_settings(channels, fresh, s);
  EXPECT_TRUE(channels.settings.pop(got));
}

// The worker paused inside its pop of the settings queue: the new record cannot be stored, so it
// does not count as sent and the next block sends it again (the record the worker was popping is
// the older one).
TEST(AnalysisChannels, SettingsThatCouldNotBeStoredAreSentAgainNextBlock) {
  AnalysisChannels channels;
  SettingsSender sender;
  Settings older, newer;
  newer.mode = Mode::Hold;
  ASSERT_EQ(send_settings(channels, sender, older), nullptr);
  auto paused = channels.settings.claim();
  ASSERT_TRUE(paused);
  AllocationCounter allocations;
  EXPECT_EQ(send_settings(channels, sender, newer), nullptr);  // not stored
  EXPECT_EQ(allocations.count(), 0u);
  channels.settings.release(paused);
  Settings got;
  EXPECT_FALSE(channels.settings.pop(got));
  EXPECT_EQ(send_settings(channels, sender, newer), nullptr);  // the next block, same parameters
  ASSERT_TRUE(channels.settings.pop(got));
  EXPECT_EQ(got, newer);
  EXPECT_EQ(send_settings(channels, sender, newer), nullptr);  // stored now: not sent again
  EXPECT_FALSE(channels.settings.pop(got));
}

TEST(AnalysisChannels, BlocksFitsAndCounters) {
  AnalysisChannels channels;
  AudioBlock block;
  block.main()[0] = 1.0f;
  block.side()[255] = 2.0f;
  EXPECT_EQ(block.samples[0], 1.0f);
  EXPECT_EQ(block.samples[511], 2.0f);
  AllocationCounter allocations;
  for (std::size_t i = 0; i < BLOCK_QUEUE_CAPACITY; ++i) EXPECT_TRUE(send_block(channels, block));
  EXPECT_FALSE(send_block(channels, block));
  EXPECT_FALSE(send_block(channels, block));
  EXPECT_EQ(channels.skipped_blocks.load(), 2u);
  EXPECT_EQ(channels.blocks_sent.load(), 64u);
  EXPECT_FALSE(worker_caught_up(channels));
  EXPECT_FALSE(take_fit(channels));
  Fit fit;
  for (std::size_t i = 0; i < 6; ++i) {
    fit.count = i % 5;
    channels.fits.force_push(fit);
  }
  ASSERT_EQ(take_fit(channels)->count, 2u);  // the two oldest of six were dropped
  EXPECT_EQ(allocations.count(), 0u);
  channels.blocks_handled.store(64);
  EXPECT_TRUE(worker_caught_up(channels));
}
