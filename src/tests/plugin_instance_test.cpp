#include "plugin_instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "alloc_counter.h"
#include "clap_plugin.h"
#include "test_host.h"

using namespace tessel;
using tessel::testing::AllocationCounter;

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

  std::vector<std::vector<float>> in(2, std::vector<float>(512, 0.1f)), out(2, std::vector<float>(512)),
      side(2, std::vector<float>(512, -0.1f));
  float* in_ptr[2] = {in[0].data(), in[1].data()};
  float* out_ptr[2] = {out[0].data(), out[1].data()};
  float* side_ptr[2] = {side[0].data(), side[1].data()};
  clap_audio_buffer_t inputs[2]{};
  inputs[0].data32 = in_ptr;
  inputs[0].channel_count = 2;
  inputs[1].data32 = side_ptr;
  inputs[1].channel_count = 2;
  clap_audio_buffer_t output{};
  output.data32 = out_ptr;
  output.channel_count = 2;
  tessel::testing::EventList events;
  events.param(0, 1141971201, 0.25);
  events.mod(0, 107348, 0.1);
  events.transport(100);
  events.param(200, 773352680, 1);
  tessel::testing::OutputEvents out_events;
  out_events.events.reserve(64);
  clap_process_t proc{};
  proc.frames_count = 512;
  proc.audio_inputs = inputs;
  proc.audio_inputs_count = 2;
  proc.audio_outputs = &output;
  proc.audio_outputs_count = 1;
  proc.in_events = events.get();
  proc.out_events = out_events.get();

  AllocationCounter allocations;
  for (int i = 0; i < 200; ++i) p->process(p, &proc);
  p->reset(p);
  EXPECT_EQ(allocations.count(), 0u);

  p->stop_processing(p);
  p->deactivate(p);
  p->destroy(p);
}
