// The worker's loop, driven step by step and on a thread of its own.
#include "analysis_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine.h"

using namespace tessel;

namespace {

struct WorkerRig {
  std::shared_ptr<AnalysisChannels> channels = std::make_shared<AnalysisChannels>();
  std::shared_ptr<ReportQueue> reports = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  int stored = 0;
  AnalysisWorker make(float fs = 48000.0f) {
    return AnalysisWorker(
        fs, Fit{}, channels,
        [this](const Fit&) {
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
