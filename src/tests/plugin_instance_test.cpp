#include "instance/plugin_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "clap/clap_plugin.h"
#include "core/tests/support/alloc_counter.h"
#include "test_host.h"

using namespace tessel;
using tessel::testing::AllocationCounter;

// A write from the main thread (a state load) starts a new generation: a worker started before it
// can no longer publish, one started from it can.
TEST(AlignmentSlot, RefusesFitsPublishedForAnEarlierGeneration) {
  AlignmentSlot slot;
  Fit worker_fit, loaded;
  worker_fit.flip = true;
  loaded.count = 2;
  const AlignmentSlot::Held started = slot.read_held();
  EXPECT_TRUE(slot.publish(worker_fit, started.generation));
  EXPECT_EQ(slot.read(), worker_fit);
  slot.write(loaded);
  EXPECT_FALSE(slot.publish(worker_fit, started.generation));
  EXPECT_EQ(slot.read(), loaded);
  const AlignmentSlot::Held restarted = slot.read_held();
  EXPECT_EQ(restarted.fit, loaded);
  EXPECT_TRUE(slot.publish(worker_fit, restarted.generation));
  EXPECT_EQ(slot.read(), worker_fit);
}

TEST(PluginInstance, FailedInitializeChangesNothing) {
  PluginInstance inst;
  EXPECT_FALSE(inst.initialize(7999.0f));
  EXPECT_FALSE(inst.has_engine());
  ASSERT_TRUE(inst.initialize(48000.0f));
  EXPECT_FALSE(inst.initialize(1e6f));
  EXPECT_TRUE(inst.has_engine());
  EXPECT_EQ(inst.last_sample_rate(), 48000.0f);
}

// The whole CLAP process path, events included, allocates nothing.
TEST(PluginInstance, ProcessNeverAllocates) {
  tessel::testing::TestHost host;
  const clap_plugin_t* p = create_clap_plugin(host.host());
  ASSERT_TRUE(p->init(p));
  ASSERT_TRUE(p->activate(p, 48000, 1, 512));
  ASSERT_TRUE(p->start_processing(p));

  tessel::testing::EventList events;
  events.param(0, 1141971201, 0.25);
  events.mod(0, 107348, 0.1);
  events.transport(100);
  events.param(200, 773352680, 1);
  tessel::testing::PreparedProcess run(std::vector<std::vector<float>>(2, std::vector<float>(512, 0.1f)),
                                       std::vector<std::vector<float>>(2, std::vector<float>(512, -0.1f)), events);

  AllocationCounter allocations;
  for (int i = 0; i < 200; ++i) p->process(p, &run.proc);
  p->reset(p);
  EXPECT_EQ(allocations.count(), 0u);

  p->stop_processing(p);
  p->deactivate(p);
  p->destroy(p);
}

namespace {

using tessel::testing::Block;
using tessel::testing::run_process;

std::vector<std::vector<float>> noise(std::size_t channels, std::size_t frames, unsigned seed) {
  return tessel::testing::noise(channels, frames, seed, 0.5f);
}

Fit three_sections() {
  Fit f;
  f.count = 3;
  f.sections = {{{80, 0.7f}, {300, 1.5f}, {2000, 0.5f}, {1000, 0.7f}}};
  f.flip = true;
  return f;
}

// A plug-in made through the CLAP adapter, activated and processing, with its instance at hand.
class ClapRig {
 public:
  explicit ClapRig(std::uint32_t layout = 0, double fs = 48000, const Fit* held = nullptr,
                   std::initializer_list<std::pair<std::size_t, double>> params = {}) {
    p_ = create_clap_plugin(host_.host());
    EXPECT_TRUE(p_->init(p_));
    EXPECT_TRUE(instance().select_layout(layout));
    if (held) instance().alignment()->write(*held);
    for (auto [index, value] : params) (*instance().params())[index].set_plain(value);
    EXPECT_TRUE(p_->activate(p_, fs, 1, 4096));
    EXPECT_TRUE(p_->start_processing(p_));
  }
  ~ClapRig() {
    p_->stop_processing(p_);
    p_->deactivate(p_);
    p_->destroy(p_);
  }
  PluginInstance& instance() { return instance_of(p_); }
  void set(std::size_t index, double value) { (*instance().params())[index].set_plain(value); }
  const clap_plugin_t* plugin() const { return p_; }

 private:
  tessel::testing::TestHost host_;
  const clap_plugin_t* p_;
};

}  // namespace

TEST(PluginInstance, InitializeInstallsTheHeldFitSanitisedAndHeardAtOnce) {
  Fit held = three_sections();
  held.sections[1].fc = 30000.0f;  // beyond 0.45 fs: sanitised
  PluginInstance inst;
  inst.alignment()->write(held);
  ASSERT_TRUE(inst.initialize(48000));
  ASSERT_NE(inst.engine(), nullptr);
  EXPECT_EQ(inst.engine()->current_chain().fit(), sanitise(held, 48000));
  EXPECT_EQ(inst.engine()->crossfade(), Crossfade::Idle);
  EXPECT_EQ(inst.meter_interval(), 1600u);
  EXPECT_TRUE(inst.worker_running());
  ASSERT_TRUE(inst.initialize(44100));
  EXPECT_EQ(inst.meter_interval(), 1470u);
  EXPECT_EQ(inst.engine()->current_chain().fit(), sanitise(held, 44100));
}

// A new activation builds a new engine: the sidechain-seen flag and the skipped-block count start
// again, while the instance's queues stay the same objects for the editor.
TEST(PluginInstance, ReactivationStartsAFreshEngine) {
  PluginInstance inst;
  ASSERT_TRUE(inst.initialize(48000));
  const auto meters = inst.meter_queue().get();
  const auto reports = inst.report_queue().get();
  inst.deactivate();  // no worker: the block queue fills up
  auto main = noise(2, 256 * 70, 1), side = noise(2, 256 * 70, 2);
  float* m[2] = {main[0].data(), main[1].data()};
  const float* s[2] = {side[0].data(), side[1].data()};
  inst.process(AudioBuffers{m, 2, s, 2, 256 * 70, 256 * 70});
  EXPECT_TRUE(inst.engine()->sidechain_seen());
  EXPECT_EQ(inst.engine()->analysis_channels()->skipped_blocks.load(), 6u);
  ASSERT_TRUE(inst.initialize(48000));
  EXPECT_FALSE(inst.engine()->sidechain_seen());
  EXPECT_EQ(inst.engine()->analysis_channels()->skipped_blocks.load(), 0u);
  EXPECT_EQ(inst.meter_queue().get(), meters);
  EXPECT_EQ(inst.report_queue().get(), reports);
}

TEST(PluginInstance, ResetRestartsTheMeterCount) {
  PluginInstance inst;
  ASSERT_TRUE(inst.initialize(48000));
  auto main = noise(2, 1600, 3);
  float* m[2] = {main[0].data(), main[1].data()};
  inst.process(AudioBuffers{m, 2, nullptr, 0, 0, 1000});
  inst.reset();
  inst.process(AudioBuffers{m, 2, nullptr, 0, 0, 1599});
  EXPECT_FALSE(inst.meter_queue()->pop());
  inst.process(AudioBuffers{m, 2, nullptr, 0, 0, 1});
  EXPECT_TRUE(inst.meter_queue()->pop());
}

// What a host hears with Bypass on: its input, bit for bit, whatever else is set.
TEST(PluginInstance, BypassIsBitExactThroughTheClapCall) {
  const Fit held = three_sections();
  for (double listen : {0.0, 1.0, 2.0}) {
    for (std::uint32_t layout : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << "listen " << listen << ", layout " << layout);
      ClapRig rig(layout, 48000, &held, {{P_LISTEN, listen}, {P_OUTPUT, 9.0}, {P_BYPASS, 1.0}});
      const std::size_t n = layout == 0 ? 2 : 1;
      for (std::uint32_t frames : {1u, 300u, 4096u}) {
        Block b;
        b.main_in = noise(n, frames, frames);
        b.side = noise(n, frames, frames + 1);
        run_process(rig.plugin(), b, frames);
        EXPECT_EQ(b.main_out, b.main_in) << frames << " frames";
      }
    }
  }
}

// The Output trim: already at its target in the first block after activation.
TEST(PluginInstance, FirstBlockIsAtTheTargetGain) {
  ClapRig rig(0, 48000, nullptr, {{P_OUTPUT, -12.0}});
  Block b;
  b.main_in.assign(2, std::vector<float>(64, 1.0f));
  run_process(rig.plugin(), b, 64);
  EXPECT_FLOAT_EQ(b.main_out[0][0], 0.25118864f);
  EXPECT_EQ(b.main_out[1][63], b.main_out[0][0]);
}

// A mono layer with a stereo sidechain hears the sidechain's two channels folded into one.
TEST(PluginInstance, MonoLayoutWithAStereoSidechain) {
  ClapRig rig(1, 48000, nullptr, {{P_LISTEN, 1.0}});
  Block b;
  b.main_in = noise(1, 500, 4);
  b.side = noise(2, 500, 5);
  run_process(rig.plugin(), b, 500);
  for (std::size_t i = 0; i < 500; ++i)
    ASSERT_EQ(b.main_out[0][i], b.main_in[0][i] + (b.side[0][i] + b.side[1][i]) * 0.5f) << i;
}

// Without a sidechain buffer: Sum equals Layer, Sum dry is the input times the gain, the side
// meter sits on its floor and no sidechain is ever seen.
TEST(PluginInstance, NoSidechainBuffer) {
  std::vector<std::vector<float>> outputs[3];
  for (int listen = 0; listen < 3; ++listen) {
    const Fit held = three_sections();
    ClapRig rig(0, 48000, &held, {{P_LISTEN, listen}, {P_OUTPUT, -6.0}});
    Block b;
    b.main_in = noise(2, 3200, 6);
    run_process(rig.plugin(), b, 3200);
    outputs[listen] = b.main_out;
    MeterSnapshot snap;
    int count = 0;
    while (rig.instance().meter_queue()->pop(snap)) ++count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(snap.side_level_db, -120.0f);
    EXPECT_FALSE(snap.sidechain_seen);
    if (listen == 2) {
      const float gain = std::pow(10.0f, -6.0f / 20.0f);
      for (std::size_t i = 0; i < 3200; i += 31) ASSERT_EQ(b.main_out[1][i], b.main_in[1][i] * gain) << i;
    }
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_NE(outputs[2], outputs[0]);
}

// The editor gets a snapshot every 1600 samples at 48 kHz, through the real process call.
TEST(PluginInstance, MeterSnapshotEvery1600Samples) {
  ClapRig rig;
  std::vector<std::size_t> at;
  std::size_t done = 0;
  for (std::uint32_t frames : {500u, 1099u, 1u, 1600u, 3199u, 1u}) {
    Block b;
    b.main_in = noise(2, frames, frames);
    b.side = noise(2, frames, frames + 7);
    run_process(rig.plugin(), b, frames);
    done += frames;
    while (rig.instance().meter_queue()->pop()) at.push_back(done);
  }
  EXPECT_EQ(at, (std::vector<std::size_t>{1600, 3200, 6399, 6400}));  // found after the call that made it
}

// The real-time proof with the worker running: fit pick-ups and crossfades, meter publishing and
// parameter changes through the CLAP call, without a single allocation on the audio thread.
TEST(PluginInstance, ProcessWithFitsAndCrossfadesNeverAllocates) {
  ClapRig rig;
  auto& fits = rig.instance().engine()->analysis_channels()->fits;
  Fit a = three_sections(), b = three_sections();
  b.flip = false;
  tessel::testing::EventList events;
  events.param(0, clap_param_id("listen"), 1);
  events.param(0, clap_param_id("output"), 0.25);
  events.transport(300);
  // A silent sidechain: the worker measures but never fits, so only the fits pushed here arrive.
  tessel::testing::PreparedProcess run(noise(2, 512, 8), std::vector<std::vector<float>>(2, std::vector<float>(512)),
                                       events);

  AllocationCounter allocations;
  for (int i = 0; i < 300; ++i) {
    if (i % 20 == 0) fits.force_push(i % 40 ? a : b);
    rig.set(P_MODE, i % 3);
    rig.plugin()->process(rig.plugin(), &run.proc);
  }
  rig.plugin()->reset(rig.plugin());
  EXPECT_EQ(allocations.count(), 0u);
  EXPECT_EQ(rig.instance().engine()->current_chain().fit(), b);
}
