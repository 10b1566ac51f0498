// The "tessel-analysis" thread across the plug-in's lifecycle, and the threads meeting while it
// runs (linux-tsan runs these).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "analysis_thread.h"
#include "analysis_worker.h"
#include "clap_plugin.h"
#include "plugin_instance.h"
#include "test_host.h"
#include "thread_probe.h"

using namespace tessel;
using tessel::testing::count_threads_named;

namespace {

int workers() { return count_threads_named(WORKER_THREAD_NAME); }

// Waits for a new thread to have named itself, or an old one to be gone: moments on an idle
// machine, much longer under Wine on a loaded one, so the wait is generous and ends early.
int workers_soon(int expected) {
  for (int i = 0; i < 5000 && workers() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return workers();
}

}  // namespace

// One named worker per activation: none before, one while active, none after deactivation, and
// still one after activating again, with or without a deactivation in between.
TEST(Worker, ExactlyOneNamedThreadPerActivation) {
  ASSERT_EQ(workers(), 0);
  {
    PluginInstance inst;
    EXPECT_EQ(workers(), 0);
    ASSERT_TRUE(inst.initialize(48000));
    EXPECT_EQ(workers_soon(1), 1);
    inst.deactivate();
    EXPECT_EQ(workers(), 0);
    ASSERT_TRUE(inst.initialize(44100));
    EXPECT_EQ(workers_soon(1), 1);
    ASSERT_TRUE(inst.initialize(96000));  // a state load re-initializes while active
    EXPECT_EQ(workers_soon(1), 1);
    EXPECT_FALSE(inst.initialize(1e6f));  // refused before any worker is touched
    EXPECT_EQ(workers(), 1);
    EXPECT_TRUE(inst.worker_running());
    PluginInstance other;
    ASSERT_TRUE(other.initialize(48000));
    EXPECT_EQ(workers_soon(2), 2);
  }  // destroyed while active: both workers stopped
  EXPECT_EQ(workers(), 0);
}

// A sleeping worker is woken by the stop request, so deactivation does not wait out the 5 ms nap.
TEST(Worker, DeactivateWhileIdleReturnsPromptly) {
  std::vector<double> ms;
  PluginInstance inst;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(inst.initialize(48000));
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    const auto t0 = std::chrono::steady_clock::now();
    inst.deactivate();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // The median tells a woken worker from one that sleeps its nap out; the longest only catches a
  // deactivation that hangs, with room for a loaded machine's scheduling.
  EXPECT_LT(ms[ms.size() / 2], 10.0) << "median of " << ms.size();
  EXPECT_LT(ms.back(), 2000.0);
}

TEST(Worker, StartAndStopDirectly) {
  auto params = std::make_shared<PluginParams>();
  auto channels = std::make_shared<AnalysisChannels>();
  auto reports = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  auto worker = start_worker(48000, Fit{}, channels, params, reports);
  ASSERT_TRUE(worker);
  for (int i = 0; i < 30; ++i) send_block(*channels, AudioBlock{});
  EXPECT_TRUE(wait_until_caught_up(*channels, std::chrono::seconds(20)));
  stop_worker(*worker);
  EXPECT_FALSE(worker->thread.joinable());
  stop_worker(*worker);  // a second stop is harmless
}

// The audio thread processes through the CLAP call while the worker takes its blocks, the main
// thread moves parameters and the editor drains the meter and report queues.
TEST(Worker, ThreadsMeetOnlyInTheQueues) {
  tessel::testing::TestHost host;
  const clap_plugin_t* p = create_clap_plugin(host.host());
  ASSERT_TRUE(p->init(p));
  ASSERT_TRUE(p->activate(p, 48000, 1, 512));
  ASSERT_TRUE(p->start_processing(p));
  PluginInstance& inst = instance_of(p);
  auto meters = inst.meter_queue();
  auto reports = inst.report_queue();
  auto params = inst.params();
  std::atomic<bool> done{false};
  std::atomic<int> snapshots{0};

  std::thread editor([&] {
    MeterSnapshot snap;
    AnalysisReport report;
    while (!done.load()) {
      while (meters->pop(snap)) snapshots.fetch_add(1);
      while (reports->pop(report)) {
      }
      (void)params->alignment.read();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread main_thread([&] {
    for (int i = 0; !done.load(); ++i) {
      (*params)[P_MODE].set_plain(i % 3);
      (*params)[P_OUTPUT].set_plain((i % 5) - 2);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::thread audio([&] {
    tessel::testing::Block b;
    b.main_in.assign(2, std::vector<float>(480, 0.25f));
    b.side.assign(2, std::vector<float>(480, -0.25f));
    for (int call = 0; call < 400; ++call) {
      tessel::testing::run_process(p, b, 480);
      if (call % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  audio.join();
  done.store(true);
  editor.join();
  main_thread.join();
  p->stop_processing(p);
  p->deactivate(p);
  EXPECT_GT(snapshots.load(), 0);
  p->destroy(p);
}
