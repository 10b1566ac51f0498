// The "tessel-analysis" thread across the plug-in's lifecycle, and the threads meeting while it
// runs (linux-tsan runs these).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "allocation_gate.h"
#include "clap/clap_plugin.h"
#include "core/analysis_worker.h"
#include "instance/analysis_thread.h"
#include "instance/plugin_instance.h"
#include "state/plugin_state.h"
#include "state/state_document.h"
#include "state_fixtures.h"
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

// A state load starts the analysis only while the instance is active. Loaded before the first
// activation or after a deactivation, the values wait for the next activation, which plays the
// loaded alignment, and no analysis thread runs before it; loaded while active, the worker starts
// again from the loaded alignment.
TEST(Worker, AStateLoadStartsTheAnalysisOnlyWhileActive) {
  const std::string flipped_document = tessel::testing::default_with({{R"(\"flip\":false)", R"(\"flip\":true)"}});
  const std::string default_document(tessel::testing::DEFAULT_DOCUMENT);
  Fit flipped;
  flipped.flip = true;
  PluginInstance inst;
  // What a host's clap.state load does.
  const auto load = [&inst](const std::string& document) {
    return load_state_document(*inst.params(), *inst.editor_state(), *inst.alignment(), document) &&
           inst.reinitialize_after_load();
  };
  const auto no_worker_appears = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return workers() == 0;
  };
  ASSERT_EQ(workers(), 0);
  ASSERT_TRUE(load(flipped_document));
  EXPECT_FALSE(inst.worker_running()) << "loaded before the first activation";
  EXPECT_TRUE(no_worker_appears());
  ASSERT_TRUE(inst.initialize(48000));
  EXPECT_EQ(workers_soon(1), 1);
  EXPECT_EQ(inst.engine()->current_chain().fit(), flipped);

  inst.deactivate();
  EXPECT_EQ(workers_soon(0), 0);
  ASSERT_TRUE(load(default_document));
  EXPECT_FALSE(inst.worker_running()) << "loaded after a deactivation";
  EXPECT_TRUE(no_worker_appears());
  ASSERT_TRUE(inst.initialize(44100));
  EXPECT_EQ(workers_soon(1), 1);
  EXPECT_EQ(inst.engine()->current_chain().fit(), Fit{});

  ASSERT_TRUE(load(flipped_document));
  EXPECT_TRUE(inst.worker_running()) << "loaded while active";
  EXPECT_EQ(workers_soon(1), 1);
  EXPECT_EQ(inst.engine()->current_chain().fit(), flipped);
  inst.deactivate();
  EXPECT_EQ(workers_soon(0), 0);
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
  auto slot = std::make_shared<AlignmentSlot>();
  auto channels = std::make_shared<AnalysisChannels>();
  auto reports = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  auto worker = start_worker(48000, Fit{}, 0, channels, slot, reports);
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
  auto alignment = inst.alignment();
  std::atomic<bool> done{false};
  std::atomic<int> snapshots{0};

  std::thread editor([&] {
    MeterSnapshot snap;
    AnalysisReport report;
    while (!done.load()) {
      while (meters->pop(snap)) snapshots.fetch_add(1);
      while (reports->pop(report)) {
      }
      (void)alignment->read();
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

namespace {

// Process calls of 256 silent frames from a thread of its own, counting those that returned.
class AudioCalls {
 public:
  explicit AudioCalls(PluginInstance& inst, int calls)
      : thread_([this, &inst, calls] {
          tessel::testing::enter_lane(tessel::testing::Lane::Free);
          std::vector<float> l(256), r(256);
          float* main[2] = {l.data(), r.data()};
          for (int i = 0; i < calls; ++i) {
            inst.process(AudioBuffers{main, 2, nullptr, 0, 0, 256});
            done_.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~AudioCalls() { thread_.join(); }
  int done() const { return done_.load(); }

 private:
  std::atomic<int> done_{0};
  std::thread thread_;
};

// Polls until condition holds, for at most 10 s.
template <typename Condition>
bool soon(Condition condition) {
  for (int i = 0; i < 10000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

}  // namespace

// A re-initialize (as a state load runs it) while the audio thread processes: building the engine
// and joining the old worker happen outside the plug-in lock, so process calls go on meanwhile.
// The old worker is held at an allocation gate before its first allocation, so the join cannot end
// until the test opens that gate; the re-initializing thread is held first at its own gate, inside
// the engine build.
TEST(Worker, ProcessGoesOnWhileInitializeBuildsAndJoins) {
  using tessel::testing::Lane;
  tessel::testing::enter_lane(Lane::Free);
  PluginInstance inst;
  tessel::testing::close_gate(Lane::Unmarked);
  ASSERT_TRUE(inst.initialize(48000));
  ASSERT_TRUE(soon([] { return tessel::testing::held_at_gate(Lane::Unmarked) == 1; }));

  tessel::testing::close_gate(Lane::Held);
  std::atomic<bool> reinitialized{false};
  std::thread main_thread([&] {
    tessel::testing::enter_lane(Lane::Held);
    EXPECT_TRUE(inst.initialize(48000));
    reinitialized = true;
  });
  ASSERT_TRUE(soon([] { return tessel::testing::held_at_gate(Lane::Held) == 1; }));
  bool during_build = false, during_join = false;
  {
    AudioCalls audio(inst, 20);
    during_build = soon([&] { return audio.done() == 20; });
    tessel::testing::open_gate(Lane::Held);  // on to the join, which waits for the held worker
    AudioCalls more(inst, 100);
    during_join = soon([&] { return more.done() == 100; }) && !reinitialized;
    tessel::testing::open_gate(Lane::Unmarked);
  }
  main_thread.join();
  tessel::testing::enter_lane(Lane::Unmarked);
  EXPECT_TRUE(during_build) << "process waited while initialize built the engine";
  EXPECT_TRUE(during_join) << "process waited while initialize joined the old worker";
  EXPECT_TRUE(reinitialized);
  EXPECT_EQ(workers_soon(1), 1);
}

// A real worker thread in FOLLOW on layers that cancel (a sawtooth bass and the same through a
// 250 Hz allpass, inverted): the fit it accepts reaches the alignment slot, so a save writes it,
// and the audio path, which plays it once the change of alignment is done. HOLD then keeps it.
TEST(Worker, AnAcceptedFitReachesTheSlotAndTheAudioPath) {
  const float fs = 48000.0f;
  Fit lag;
  lag.count = 1;
  lag.sections[0] = {250.0f, 0.7f};
  lag.flip = true;
  AlignmentChain chain;
  chain.build(lag, fs);
  const std::size_t frames = static_cast<std::size_t>(3 * fs);
  std::vector<float> main(frames), side(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    main[i] = 0.3f * (2.0f * std::fmod(55.0f * static_cast<float>(i) / fs, 1.0f) - 1.0f);
    side[i] = chain.process(0, main[i]);
  }
  PluginInstance inst;
  ASSERT_TRUE(inst.initialize(fs));
  // 32 blocks at a time, letting the worker take them all before the next, so none is skipped.
  constexpr std::size_t PIECE = 32 * BLOCK_FRAMES;
  for (std::size_t at = 0; at + PIECE <= frames; at += PIECE) {
    if (at == 9 * PIECE) (*inst.params())[P_MODE].set_plain(2);  // HOLD after about 1.5 s
    std::vector<float> l(main.begin() + at, main.begin() + at + PIECE), r = l;
    float* m[2] = {l.data(), r.data()};
    const float* s[2] = {side.data() + at, side.data() + at};
    inst.process(AudioBuffers{m, 2, s, 2, PIECE, PIECE});
    ASSERT_TRUE(wait_until_caught_up(*inst.engine()->analysis_channels(), std::chrono::seconds(20)));
  }
  const Fit saved = inst.alignment()->read();
  EXPECT_TRUE(saved.flip);
  ASSERT_EQ(saved.count, 1u);
  EXPECT_NEAR(saved.sections[0].fc, 250.0f, 25.0f);
  EXPECT_EQ(inst.engine()->current_chain().fit(), saved);
  EXPECT_EQ(inst.engine()->crossfade(), Crossfade::Idle);
  const auto document =
      read_state_document(save_state_document(*inst.params(), *inst.editor_state(), *inst.alignment()));
  ASSERT_TRUE(document && document->fit);
  EXPECT_EQ(*document->fit, saved);
}
