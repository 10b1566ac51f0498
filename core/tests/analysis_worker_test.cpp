// The worker's loop, driven step by step and on a thread of its own.
#include "core/analysis_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/test_signals.h"

using namespace tessel;

namespace {

struct WorkerRig {
  std::shared_ptr<AnalysisChannels> channels = std::make_shared<AnalysisChannels>();
  std::shared_ptr<ReportQueue> reports = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  std::atomic<int> stored{0};
  Fit last_stored;  // read once the worker's thread has ended
  AnalysisWorker make(float fs = 48000.0f) {
    return AnalysisWorker(
        fs, Fit{}, channels,
        [this](const Fit& fit) {
          last_stored = fit;
          ++stored;
          return true;
        },
        reports);
  }
};

Settings with_mode(Mode m) {
  Settings s;
  s.mode = m;
  return s;
}

}  // namespace

TEST(AnalysisWorker, BurstAppliesSettingsThenHandlesEveryWaitingBlock) {
  WorkerRig rig;
  AnalysisWorker worker = rig.make();
  EXPECT_EQ(worker.run_burst(), 0u);
  Settings s = with_mode(Mode::Learn);
  s.gate = -40.0f;
  rig.channels->settings.force_push(s);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(send_block(*rig.channels, AudioBlock{}));
  EXPECT_FALSE(worker_caught_up(*rig.channels));
  EXPECT_EQ(worker.run_burst(), 50u);
  EXPECT_EQ(worker.analyzer().settings(), s);
  EXPECT_EQ(worker.analyzer().since_fit(), 50u * 256);
  EXPECT_EQ(worker.analyzer().analyses(), 1u);  // at the 47th block
  EXPECT_TRUE(worker_caught_up(*rig.channels));
  EXPECT_EQ(rig.channels->blocks_handled.load(), 50u);
  EXPECT_EQ(worker.run_burst(), 0u);
}

// Leaving LEARN is acted on at the first block of the next burst.
TEST(AnalysisWorker, LeavingLearnTriggersAnAnalysisAtTheNextBlock) {
  WorkerRig rig;
  AnalysisWorker worker = rig.make();
  rig.channels->settings.force_push(with_mode(Mode::Learn));
  send_block(*rig.channels, AudioBlock{});
  worker.run_burst();
  EXPECT_EQ(worker.analyzer().analyses(), 0u);
  rig.channels->settings.force_push(with_mode(Mode::Hold));
  send_block(*rig.channels, AudioBlock{});
  worker.run_burst();
  EXPECT_EQ(worker.analyzer().analyses(), 1u);
  EXPECT_EQ(worker.analyzer().last_decision(), (FitDecision{true, 0.1f}));
}

TEST(AnalysisWorker, StopFlagIsCheckedBeforeEveryBlock) {
  WorkerRig rig;
  AnalysisWorker worker = rig.make();
  for (int i = 0; i < 5; ++i) send_block(*rig.channels, AudioBlock{});
  StopFlag stop;
  stop.request();
  EXPECT_EQ(worker.run_burst(&stop), 0u);
  EXPECT_EQ(rig.channels->blocks.size_approx(), 5u);
}

// On its own thread: blocks sent from another thread are all handled, the offline catch-up test
// holds, and a stop request ends a sleeping worker at once rather than after its nap.
TEST(AnalysisWorker, RunsOnAThreadUntilStopped) {
  WorkerRig rig;
  StopFlag stop;
  std::thread thread([&] {
    AnalysisWorker worker = rig.make(44100);
    worker.run(stop);
  });
  std::uint64_t sent = 0;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 40; ++i) sent += send_block(*rig.channels, AudioBlock{}) ? 1 : 0;
    rig.channels->settings.force_push(with_mode(round % 2 ? Mode::Learn : Mode::Follow));
    ASSERT_TRUE(wait_until_caught_up(*rig.channels, std::chrono::seconds(20)));
  }
  EXPECT_EQ(rig.channels->blocks_handled.load() + rig.channels->skipped_blocks.load(), 800u);
  EXPECT_EQ(rig.channels->blocks_handled.load(), sent);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // asleep by now
  const auto t0 = std::chrono::steady_clock::now();
  stop.request();
  thread.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
}

// An offline run on one thread: process the host's blocks, let the worker catch up after each,
// and nothing is ever skipped; the engine's settings reach the analyzer the same way.
TEST(AnalysisWorker, OfflineRunWithTheEngine) {
  auto engine = Engine::build(48000, 2).engine;
  auto reports = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  AnalysisWorker worker(48000, Fit{}, engine->analysis_channels(), nullptr, reports);
  MeterState meter;
  MeterQueue meters(METER_QUEUE_CAPACITY);
  Settings s = with_mode(Mode::Learn);
  std::vector<float> l(4096, 0.1f), r(4096, -0.1f);
  float* main[2] = {l.data(), r.data()};
  const AudioBuffers io{main, 2, nullptr, 0, 0, 4096};
  for (int call = 0; call < 12; ++call) {  // 49152 frames, 192 blocks
    engine->process(s, io, meter, meters);
    worker.run_burst();
    ASSERT_TRUE(worker_caught_up(*engine->analysis_channels()));
  }
  EXPECT_EQ(engine->analysis_channels()->skipped_blocks.load(), 0u);
  EXPECT_EQ(engine->analysis_channels()->blocks_handled.load(), 192u);
  EXPECT_EQ(worker.analyzer().settings(), s);
  EXPECT_EQ(worker.analyzer().analyses(), 4u);  // after blocks 47, 94, 141 and 188
}

namespace {

// Blocks of two layers the worker aligns at its first fit attempt, the 94th block at 48 kHz: the
// sidechain is the main layer through a 250 Hz section, inverted.
std::vector<AudioBlock> cancelling_blocks(std::size_t count) {
  Fit lag;
  lag.count = 1;
  lag.sections[0] = {250.0f, 0.7f};
  const auto main = tessel::testing::sawtooth(55.0f, 48000.0f, count * BLOCK_FRAMES);
  const auto side = tessel::testing::inverted(tessel::testing::through_chain(main, lag, 48000.0f));
  std::vector<AudioBlock> blocks(count);
  for (std::size_t b = 0; b < count; ++b)
    for (std::size_t i = 0; i < BLOCK_FRAMES; ++i) {
      blocks[b].main()[i] = main[b * BLOCK_FRAMES + i];
      blocks[b].side()[i] = side[b * BLOCK_FRAMES + i];
    }
  return blocks;
}

}  // namespace

// The audio thread paused inside its pop of a full fit queue: the worker's new fit cannot be stored
// and would be lost while the saved alignment already holds it. The worker offers it again until
// the queue takes it, so the audio path gets the fit the slot got; a stop request ends the offers.
TEST(AnalysisWorker, AFitIsOfferedUntilTheFitQueueStoresIt) {
  const auto blocks = cancelling_blocks(94);
  for (const bool stop_instead : {false, true}) {
    SCOPED_TRACE(stop_instead ? "stopped while offering" : "audio thread resumes");
    WorkerRig rig;
    AnalysisWorker worker = rig.make();
    for (std::size_t b = 0; b < 60; ++b) ASSERT_TRUE(send_block(*rig.channels, blocks[b]));
    worker.run_burst();
    Fit older;
    older.count = 3;
    for (std::size_t i = 0; i < FIT_QUEUE_CAPACITY; ++i) rig.channels->fits.force_push(older);
    auto paused = rig.channels->fits.claim();  // the audio thread, stopped inside its pop
    ASSERT_TRUE(paused);
    for (std::size_t b = 60; b < 94; ++b) ASSERT_TRUE(send_block(*rig.channels, blocks[b]));
    StopFlag stop;
    std::thread thread([&] { worker.run_burst(&stop); });
    for (int i = 0; i < 10000 && rig.stored.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(rig.stored.load(), 1) << "the worker did not accept a fit";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // long past 64 attempts
    if (stop_instead) {
      stop.request();
      thread.join();  // while the audio thread is still paused
      rig.channels->fits.release(paused);
    } else {
      rig.channels->fits.release(paused);
      thread.join();
    }
    std::vector<Fit> taken;
    while (auto fit = take_fit(*rig.channels)) taken.push_back(*fit);
    if (stop_instead) {
      EXPECT_TRUE(taken.empty());
    } else {
      ASSERT_EQ(taken.size(), 1u);
      EXPECT_EQ(taken[0], rig.last_stored);
      EXPECT_TRUE(rig.last_stored.flip);
    }
  }
}

// Offline, the engine on one thread and the worker on its own play what one thread doing both in
// turn plays (the worker's burst before every process call, as an unhurried worker keeps up in real
// time), bit for bit, however fast the calls come; and the worker ends any wait when the mode goes
// back to real time or it stops.
TEST(AnalysisWorker, OfflineTheWorkerKeepsStepWithTheAudio) {
  const float fs = 48000;
  const std::size_t n = 4 * 48000, call = 1024;
  const auto main = tessel::testing::plucked(55, fs, n, 0.5f, 0.4f);
  auto side =
      tessel::testing::inverted(tessel::testing::through_chain(main, tessel::testing::make_fit({{150, 0.8f}}), fs));
  Settings s;
  s.listen = Listen::Sum;
  s.response = 0.3f;
  // [audio-thread] Every call of `call` frames, `before_call` first.
  const auto play = [&](Engine& engine, const std::function<void()>& before_call) {
    std::vector<float> out = main;
    MeterState meter;
    meter.interval = 1600;
    MeterQueue meters(METER_QUEUE_CAPACITY);
    for (std::size_t at = 0; at < n; at += call) {
      before_call();
      float* o[1] = {out.data() + at};
      const float* sc[1] = {side.data() + at};
      const auto frames = static_cast<std::uint32_t>(std::min(call, n - at));
      engine.process(s, {o, 1, sc, 1, frames, frames}, meter, meters);
    }
    return out;
  };
  std::vector<float> in_turn;
  {
    WorkerRig rig;
    auto engine = Engine::build(fs, 1).engine;
    rig.channels = engine->analysis_channels();
    AnalysisWorker worker = rig.make(fs);
    in_turn = play(*engine, [&] { worker.run_burst(); });
    EXPECT_GE(rig.stored.load(), 1);  // it fitted
  }
  for (int run = 0; run < 2; ++run) {
    WorkerRig rig;
    auto engine = Engine::build(fs, 1).engine;
    rig.channels = engine->analysis_channels();
    rig.channels->offline = true;
    AnalysisWorker worker = rig.make(fs);
    StopFlag stop;
    std::thread thread([&] { worker.run(stop); });
    const auto offline = play(*engine, [] {});
    EXPECT_EQ(rig.channels->skipped_blocks.load(), 0u);
    std::size_t same = 0;
    while (same < n && offline[same] == in_turn[same]) ++same;
    EXPECT_EQ(same, n) << "run " << run << " differs from " << double(same) / fs << " s";
    // A request the worker will not answer: back in real time, the audio thread stops waiting.
    rig.channels->offline = false;
    stop.request();
    thread.join();
    EXPECT_TRUE(rig.channels->worker_ended.load());
    rig.channels->offline = true;
    AudioBlock block;
    ASSERT_TRUE(send_block(*rig.channels, block));
    EXPECT_FALSE(catch_up(*rig.channels));  // the worker has ended
  }
}
