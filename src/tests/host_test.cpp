// What a host sees of the built Tessel.clap, loaded through clap_entry.
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "built_plugin.h"
#include "clap/clap_extra.h"
#include "comma_locale.h"
#include "tessel_version.h"
#include "test_host.h"

using namespace tessel::testing;

namespace {

// Fixture for tests that drive the plug-in through its C interface. The host is a member, so it
// outlives any plug-in a test body holds in a local: the body's locals go first, and a plug-in
// being destroyed can still call its host.
class HostTest : public ::testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, which is why the tests use
  // library().entry() and make() without checking that the module loaded.
  void SetUp() override { ASSERT_NE(library().entry(), nullptr) << library().error(); }
  PluginPtr make(const char* id = PLUGIN_ID) { return make_plugin(library(), host, id); }
  // Casts what get_extension returned without checking it, so T must be the struct that the id
  // names. An extension the plug-in refuses comes back null, and the tests call through the result
  // at once; a test that expects a refusal should compare the raw pointer instead.
  template <class T>
  static const T* ext(const clap_plugin_t* p, const char* id) {
    return static_cast<const T*>(p->get_extension(p, id));
  }
  TestHost host;
};

// Three-argument form with the last argument fixed at 1.0f. The call inside must stay qualified:
// this function hides the four-argument one from unqualified lookup in this namespace, so a plain
// noise(...) there would not compile.
std::vector<std::vector<float>> noise(std::size_t channels, std::size_t frames, unsigned seed) {
  return tessel::testing::noise(channels, frames, seed, 1.0f);
}

// Pins the identity a host stores and displays. A change of id would keep saved projects from
// finding the plug-in, so these strings are compared in full.
TEST_F(HostTest, DescriptorAndFactory) {
  const auto* f = library().factory();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(library().entry()->get_factory("clap.plugin-factory.other"), nullptr);
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  // Index 1 is one past the single plug-in, the first value out of range.
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, PLUGIN_ID);
  EXPECT_STREQ(d->name, "Tessel");
  EXPECT_STREQ(d->vendor, "Keelhouse");
  EXPECT_STREQ(d->url, "");
  EXPECT_EQ(d->manual_url, nullptr);
  EXPECT_EQ(d->support_url, nullptr);
  EXPECT_STREQ(d->version, TESSEL_VERSION);  // project() in CMakeLists.txt
  EXPECT_STREQ(d->description, "Align the phase of a bass layer to a sidechain layer so the two sum instead of cancel");
  // The feature list is an array ended by a null pointer. Adding a feature means extending this
  // array, the loop bound and the index of the terminator check below together.
  const char* features[] = {"audio-effect", "utility", "stereo", "mono"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(d->features[i], features[i]);
  EXPECT_EQ(d->features[4], nullptr);

  // Near misses of the real id: other case, a trailing space, empty, and a bare prefix. They hold
  // the comparison to the whole string, case included.
  for (const char* other : {"IO.QUIB.KEELHOUSE.TESSEL", "io.quib.keelhouse.tessel ", "", "io.quib.keelhouse"})
    EXPECT_EQ(f->create_plugin(f, host.host(), other), nullptr) << other;
  // A null id has to be answered with null before any string comparison reads it.
  EXPECT_EQ(f->create_plugin(f, host.host(), nullptr), nullptr);
}

// Asks only for at least one query of each id; the exact count of one is held by the
// HostExtensions tests, which drive the look-up directly.
TEST_F(HostTest, InitLooksUpHostExtensions) {
  auto p = make();
  for (const char* id : {"clap.gui", "clap.params", "clap.thread-check"}) EXPECT_GE(host.asked[id], 1) << id;
}

// Ids must match exactly, so a trailing space or upper case is refused like an unknown id.
// "clap.thread-check" is refused because it is an extension the host provides to the plug-in, not
// the other way round.
TEST_F(HostTest, ExtensionsOfferedAndRefused) {
  auto p = make();
  for (const char* id : {"clap.audio-ports", "clap.audio-ports-config", "clap.latency", "clap.params", "clap.render",
                         "clap.state", "clap.tail"})
    EXPECT_NE(p->get_extension(p.get(), id), nullptr) << id;
  // Remote controls would have no page to offer.
  for (const char* id : {"clap.note-ports", "clap.voice-info", "clap.remote-controls/2", "clap.audio-ports ",
                         "CLAP.PARAMS", "", "clap.thread-check"})
    EXPECT_EQ(p->get_extension(p.get(), id), nullptr) << id;
  // Both modes are accepted on an instance that has not been activated, and switching back from
  // offline works too.
  const auto* render = ext<clap_plugin_render_t>(p.get(), CLAP_EXT_RENDER);
  EXPECT_TRUE(render->set(p.get(), CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(render->set(p.get(), CLAP_RENDER_REALTIME));
}

TEST_F(HostTest, LatencyAndTailAreZeroInEveryState) {
  auto p = make();
  const auto* lat = ext<clap_plugin_latency_t>(p.get(), CLAP_EXT_LATENCY);
  const auto* tail = ext<clap_plugin_tail_t>(p.get(), CLAP_EXT_TAIL);
  // Run before activation, while active and after deactivation, so a value that appeared only with
  // a running engine would be caught.
  auto check = [&] {
    EXPECT_EQ(lat->get(p.get()), 0u);
    EXPECT_EQ(tail->get(p.get()), 0u);
  };
  check();
  ASSERT_TRUE(p->activate(p.get(), 48000, 1, 4096));
  check();
  p->deactivate(p.get());
  check();
}

TEST_F(HostTest, PortsFollowTheSelectedConfiguration) {
  auto p = make();
  const auto* ports = ext<clap_plugin_audio_ports_t>(p.get(), CLAP_EXT_AUDIO_PORTS);
  const auto* cfg = ext<clap_plugin_audio_ports_config_t>(p.get(), CLAP_EXT_AUDIO_PORTS_CONFIG);
  EXPECT_EQ(ports->count(p.get(), true), 2u);
  EXPECT_EQ(ports->count(p.get(), false), 1u);
  EXPECT_EQ(cfg->count(p.get()), 2u);

  struct Expect {
    // Serves both as the index passed to cfg->get and as the id passed to cfg->select. That works
    // only while configuration 0 has id 0 and configuration 1 has id 1; reordering them would need
    // separate fields here.
    std::uint32_t id;
    const char* name;
    std::uint32_t channels;
    const char* type;
  };
  for (const Expect& e :
       {Expect{0, "Stereo with sidechain", 2, "stereo"}, Expect{1, "Mono with sidechain", 1, "mono"}}) {
    clap_audio_ports_config_t c{};
    ASSERT_TRUE(cfg->get(p.get(), e.id, &c));
    EXPECT_EQ(c.id, e.id);
    EXPECT_STREQ(c.name, e.name);
    EXPECT_EQ(c.input_port_count, 2u);
    EXPECT_EQ(c.output_port_count, 1u);
    EXPECT_TRUE(c.has_main_input);
    EXPECT_TRUE(c.has_main_output);
    EXPECT_EQ(c.main_input_channel_count, e.channels);
    EXPECT_EQ(c.main_output_channel_count, e.channels);
    EXPECT_STREQ(c.main_input_port_type, e.type);
    EXPECT_STREQ(c.main_output_port_type, e.type);

    // Has to come before the port loop: ports->get describes the layout selected at that moment,
    // so without it the mono pass would still read two channels.
    ASSERT_TRUE(cfg->select(p.get(), e.id));
    struct Port {
      bool input;
      std::uint32_t index, id;
      const char* name;
      std::uint32_t flags, pair;
    };
    // The last field names the port that may share a buffer, by id and not by index. Input (id 0)
    // pairs with 2, the id of Output, although Output has index 0 in its own direction; Output
    // points back to 0. The sidechain shares with no port, hence CLAP_INVALID_ID.
    for (const Port& q : {Port{true, 0, 0, "Input", CLAP_AUDIO_PORT_IS_MAIN, 2},
                          Port{true, 1, 1, "Sidechain Input", 0, CLAP_INVALID_ID},
                          Port{false, 0, 2, "Output", CLAP_AUDIO_PORT_IS_MAIN, 0}}) {
      clap_audio_port_info_t info{};
      ASSERT_TRUE(ports->get(p.get(), q.index, q.input, &info));
      EXPECT_EQ(info.id, q.id);
      EXPECT_STREQ(info.name, q.name);
      EXPECT_EQ(info.flags, q.flags);
      EXPECT_EQ(info.channel_count, e.channels);
      EXPECT_STREQ(info.port_type, e.type);
      EXPECT_EQ(info.in_place_pair, q.pair);
    }
  }
  clap_audio_port_info_t info{};
  // One past the end in each direction: inputs have indices 0 and 1, the output only 0.
  EXPECT_FALSE(ports->get(p.get(), 2, true, &info));
  EXPECT_FALSE(ports->get(p.get(), 1, false, &info));
  clap_audio_ports_config_t c{};
  EXPECT_FALSE(cfg->get(p.get(), 2, &c));
  EXPECT_FALSE(cfg->select(p.get(), 2));
  // The layout changes only while deactivated.
  ASSERT_TRUE(p->activate(p.get(), 48000, 1, 512));
  EXPECT_FALSE(cfg->select(p.get(), 0));
  p->deactivate(p.get());
  // The same id that was just refused is accepted now, so the refusal came from the instance being
  // active and not from the id.
  EXPECT_TRUE(cfg->select(p.get(), 0));
}

TEST_F(HostTest, ParameterInfo) {
  auto p = make();
  const auto* params = ext<clap_plugin_params_t>(p.get(), CLAP_EXT_PARAMS);
  // Fatal on purpose: the loop below indexes the nine-row table with the same literal 9. A new
  // parameter needs a new row and both numbers changed.
  ASSERT_EQ(params->count(p.get()), 9u);
  struct Expect {
    clap_id id;
    const char* name;
    double max, def;
    bool stepped;
    const char* default_text;
  };
  // Rows stand in the order get_info reports them. Stepped parameters run from 0 to the number of
  // choices minus one, so Sections has max 3 for four choices and shows "4" at value 3; the
  // continuous ones run from 0 to 1.
  const Expect table[] = {
      {3357091, "Mode", 2, 0, true, "Follow"},     {1807160385, "Response", 1, 0.50529, false, "1.50 s"},
      {107348, "Low", 1, 0.41138, false, "60 Hz"}, {3202466, "High", 1, 0.67420, false, "6.00 kHz"},
      {947936814, "Sections", 3, 3, true, "4"},    {3165387, "Gate", 1, 0.5, false, "-50 dB"},
      {1044975047, "Listen", 2, 0, true, "Layer"}, {1141971201, "Output", 1, 0.5, false, "0 dB"},
      {773352680, "Bypass", 1, 0, true, "Off"},
  };
  for (std::uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(table[i].name);
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(p.get(), i, &info));
    EXPECT_EQ(info.id, table[i].id);
    EXPECT_STREQ(info.name, table[i].name);
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.cookie, nullptr);
    EXPECT_EQ(info.min_value, 0.0);
    EXPECT_EQ(info.max_value, table[i].max);
    // The table gives defaults to five decimals, so it can differ from the real value by up to
    // half of the last digit, 0.000005. The current value below is compared exactly, since both
    // numbers come from the plug-in.
    EXPECT_NEAR(info.default_value, table[i].def, 5e-6);
    std::uint32_t flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
    if (table[i].stepped) flags |= CLAP_PARAM_IS_STEPPED;
    // Row 8 is Bypass, the last one. Flags are compared for equality, so an extra flag fails as
    // well as a missing one.
    if (i == 8) flags |= CLAP_PARAM_IS_BYPASS;
    EXPECT_EQ(info.flags, flags);
    double v = -1;
    ASSERT_TRUE(params->get_value(p.get(), info.id, &v));
    EXPECT_EQ(v, info.default_value);
    char text[64];
    ASSERT_TRUE(params->value_to_text(p.get(), info.id, v, text, sizeof text));
    EXPECT_STREQ(text, table[i].default_text);
  }
  clap_param_info_t info{};
  EXPECT_FALSE(params->get_info(p.get(), 9, &info));
  double v;
  // 12345 belongs to no row of the table. The result is not read afterwards, since a refused call
  // need not write it.
  EXPECT_FALSE(params->get_value(p.get(), 12345, &v));
  char text[8];
  EXPECT_FALSE(params->value_to_text(p.get(), 12345, 0.5, text, sizeof text));
}

TEST_F(HostTest, ParameterTextsInBothDirections) {
  auto p = make();
  const auto* params = ext<clap_plugin_params_t>(p.get(), CLAP_EXT_PARAMS);
  struct Case {
    clap_id id;
    double host;
    const char* text;
  };
  // Continuous values are normalized. The Output texts in this file lie on a line of 24 dB per
  // unit: 0.25 is -6 dB, 0.5 is 0 dB and 0.59375 is 0.09375 * 24 = 2.25 dB. Gate goes from -50 dB
  // at 0.5 to -47.5 dB at 0.5625.
  const Case cases[] = {
      {107348, 0.5, "82 Hz"},        {107348, 1.0, "400 Hz"},
      {3202466, 0.0, "1.00 kHz"},    {3202466, 1.0, "12.00 kHz"},
      {3202466, 0.5, "3.75 kHz"},    {1807160385, 1.0, "5.00 s"},
      {773352680, 0, "Off"},         {773352680, 1, "On"},
      {947936814, 0, "1"},           {947936814, 3, "4"},
      {3357091, 2, "Hold"},          {1044975047, 2, "Sum dry"},
      {3165387, 0.5625, "-47.5 dB"}, {1141971201, 0.59375, "2.25 dB"},
  };
  for (const Case& c : cases) {
    char text[64];
    ASSERT_TRUE(params->value_to_text(p.get(), c.id, c.host, text, sizeof text));
    EXPECT_STREQ(text, c.text) << c.id << " " << c.host;
    // The round trip is judged by text, not by number: a text is rounded, "82 Hz" to whole hertz,
    // so the value read back may differ slightly from c.host. What must hold is that it prints as
    // the same text again.
    double back = -1;
    ASSERT_TRUE(params->text_to_value(p.get(), c.id, c.text, &back)) << c.text;
    char again[64];
    ASSERT_TRUE(params->value_to_text(p.get(), c.id, back, again, sizeof again));
    EXPECT_STREQ(again, c.text);
  }
  double v = 0;
  // Three kinds of bad text: no number at all, a number with an unknown unit, and a name that is
  // none of the parameter's choices.
  EXPECT_FALSE(params->text_to_value(p.get(), 3165387, "loud", &v));
  EXPECT_FALSE(params->text_to_value(p.get(), 107348, "60 parsecs", &v));
  EXPECT_FALSE(params->text_to_value(p.get(), 3357091, "Sideways", &v));
  // A choice is found by its name: 1 lies between Follow at 0 and Hold at 2.
  ASSERT_TRUE(params->text_to_value(p.get(), 3357091, "learn", &v));
  EXPECT_EQ(v, 1.0);
}

// Another module in the host switches the process to a locale with a decimal comma: Tessel's texts
// keep their points and Tessel still reads its own texts back.
TEST_F(HostTest, ParameterTextsUnderACommaLocale) {
  auto p = make();
  const auto* params = ext<clap_plugin_params_t>(p.get(), CLAP_EXT_PARAMS);
  // Constructed after the plug-in, so the switch happens under a living instance, as when another
  // module loads later. The assertion after it makes a machine without such a locale fail here
  // instead of passing with nothing tested.
  CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (scripts/setup.sh generates de_DE.UTF-8)";
  struct Case {
    clap_id id;
    double host;
    const char* text;
  };
  for (const Case& c : {Case{1807160385, 0.50529, "1.50 s"}, Case{3202466, 0.5, "3.75 kHz"},
                        Case{1141971201, 0.59375, "2.25 dB"}, Case{107348, 0.5, "82 Hz"}}) {
    char text[64];
    ASSERT_TRUE(params->value_to_text(p.get(), c.id, c.host, text, sizeof text));
    EXPECT_STREQ(text, c.text);
    double back = -1;
    // Reads the text Tessel has just written. A parser that followed the locale would stop at the
    // point in "1.50 s" and take it for 1, which the second formatting would reveal.
    ASSERT_TRUE(params->text_to_value(p.get(), c.id, text, &back)) << text;
    ASSERT_TRUE(params->value_to_text(p.get(), c.id, back, text, sizeof text));
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(HostTest, ActivationAcceptsOnlySupportedRates) {
  struct Case {
    double rate;
    bool ok;
  };
  // The pairs 7999/8000 and 768000/768001 sit on either side of the limits, both of which are
  // inclusive. NaN has its own case because its comparisons are false: a check that only rejects
  // rates below or above the limits would let it pass.
  for (const Case& c : {Case{7999, false}, Case{8000, true}, Case{768000, true}, Case{768001, false}, Case{44100, true},
                        Case{NAN, false}, Case{0, false}}) {
    auto p = make();
    EXPECT_EQ(p->activate(p.get(), c.rate, 1, 1024), c.ok) << c.rate;
    // Deactivation is paired with a successful activation only; a refused rate leaves nothing to
    // undo.
    if (c.ok) p->deactivate(p.get());
  }
}

// Audio passes bit for bit in both layouts, with separate and with shared buffers, at block sizes
// a host may use, and with transport events splitting a block.
TEST_F(HostTest, PassthroughIsBitExact) {
  struct Case {
    std::uint32_t config;
    std::size_t channels;
    bool in_place;
  };
  for (const Case& c : {Case{0, 2, false}, Case{0, 2, true}, Case{1, 1, false}, Case{1, 1, true}}) {
    SCOPED_TRACE(::testing::Message() << "config " << c.config << (c.in_place ? " in place" : ""));
    auto p = make();
    ASSERT_TRUE(ext<clap_plugin_audio_ports_config_t>(p.get(), CLAP_EXT_AUDIO_PORTS_CONFIG)->select(p.get(), c.config));
    ASSERT_TRUE(p->activate(p.get(), 48000, 1, 4096));
    ASSERT_TRUE(p->start_processing(p.get()));
    // Advances for main and sidechain alike, so no two buffers are made from the same seed.
    // Sidechain leaking into the output, or an earlier block repeated, would then differ from the
    // expected input.
    unsigned seed = 1;
    // From the smallest block to the 4096 frames promised at activation, on one instance without a
    // reset, so state carried between sizes is exercised too.
    for (std::uint32_t frames : {1u, 37u, 256u, 4096u}) {
      Block b;
      b.main_in = noise(c.channels, frames, seed++);
      b.side = noise(c.channels, frames, seed++);
      b.in_place = c.in_place;
      EventList ev;
      // Puts the event strictly inside the block: frame 12 of 37, 85 of 256, 1365 of 4096. A
      // one-frame block has no inside to split and goes without.
      if (frames > 10) ev.transport(frames / 3);
      EXPECT_EQ(run_process(p.get(), b, frames, &ev), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
      EXPECT_EQ(b.main_out, b.main_in);
    }
    p->stop_processing(p.get());
    p->deactivate(p.get());
  }
}

// What a host hears for each Listen choice, the parameters flushed before activation, in both
// layouts: Layer is the input (nothing fitted yet), Sum adds the sidechain (folded for a mono
// layer), Sum dry likewise, Output trims, and Bypass gives the input back bit for bit.
TEST_F(HostTest, ListenOutputAndBypassThroughTheLoadedPlugin) {
  struct Case {
    std::uint32_t config;
    double listen;
    double output_host;  // normalized: 0.25 is -6 dB
    bool bypass;
  };
  // About 0.5012. Kept in float, because the samples below are compared for exact equality and a
  // double gain could round differently.
  const float minus6 = std::pow(10.0f, -6.0f / 20.0f);
  for (const Case& c :
       {Case{0, 0, 0.5, false}, Case{0, 1, 0.5, false}, Case{0, 2, 0.25, false}, Case{1, 1, 0.25, false},
        Case{1, 2, 0.5, false}, Case{0, 1, 0.25, true}, Case{1, 2, 1.0, true}}) {
    SCOPED_TRACE(::testing::Message() << "config " << c.config << ", listen " << c.listen << ", bypass " << c.bypass);
    auto p = make();
    ASSERT_TRUE(ext<clap_plugin_audio_ports_config_t>(p.get(), CLAP_EXT_AUDIO_PORTS_CONFIG)->select(p.get(), c.config));
    EventList ev;
    ev.param(0, 1044975047 /* listen */, c.listen);
    ev.param(0, 1141971201 /* output */, c.output_host);
    ev.param(0, 773352680 /* bypass */, c.bypass ? 1 : 0);
    OutputEvents out;
    // Sent while inactive, so activation starts with these values already in place. Sending them
    // with the first block instead would test a change during playback, where a gradual transition
    // could alter the first samples.
    ext<clap_plugin_params_t>(p.get(), CLAP_EXT_PARAMS)->flush(p.get(), ev.get(), out.get());
    // Settings in force at activation are heard from the first sample, the Output trim included.
    ASSERT_TRUE(p->activate(p.get(), 48000, 1, 1024));
    ASSERT_TRUE(p->start_processing(p.get()));
    Block b;
    b.main_in = noise(c.config == 0 ? 2 : 1, 1024, 40);
    // Two sidechain channels in both layouts, so that the mono cases have something to fold.
    b.side = noise(2, 1024, 41);
    run_process(p.get(), b, 1024);
    // Knows just two gains. That covers the table: 0.25 is the trim, 0.5 is unity, and the 1.0
    // case is bypassed, where the gain goes unused. A case with another output value and no bypass
    // needs its gain added here.
    const float gain = c.output_host == 0.25 ? minus6 : 1.0f;
    for (std::size_t ch = 0; ch < b.main_in.size(); ++ch) {
      for (std::size_t i = 0; i < 1024; i += 13) {
        // The mono layout takes the mean of the two sides: 0.2 and 0.6 give 0.4. In stereo each
        // channel gets its own side.
        const float s = c.config == 1 ? (b.side[0][i] + b.side[1][i]) * 0.5f : b.side[ch][i];
        const float x = b.main_in[ch][i];
        // Listen 1 and 2 expect the same sum because nothing is fitted yet and the layer passes
        // unchanged. With x = 0.5, s = 0.25 and the -6 dB trim, that is 0.75 * 0.5012, about
        // 0.376. Bypass comes first in the choice, so it overrides both Listen and the trim.
        const float expected = c.bypass ? x : (c.listen == 0 ? x : x + s) * gain;
        ASSERT_EQ(b.main_out[ch][i], expected) << "channel " << ch << " sample " << i;
      }
    }
    p->stop_processing(p.get());
    p->deactivate(p.get());
  }
}

// Calls a careless host could make must not crash or corrupt anything.
TEST_F(HostTest, SurvivesCallsOutOfOrder) {
  {
    auto p = make();
    Block b;
    b.main_in = noise(2, 64, 7);
    // A recognizable value rather than zero, so that even writing silence into the buffers would
    // show.
    b.main_out.assign(2, std::vector<float>(64, 0.25f));
    run_process(p.get(), b, 64);  // before activate: buffers untouched
    EXPECT_EQ(b.main_out, std::vector<std::vector<float>>(2, std::vector<float>(64, 0.25f)));
    p->reset(p.get());
    // Neither call has a matching activation, and the second one follows directly on the first.
    p->deactivate(p.get());
    p->deactivate(p.get());
  }
  {
    auto p = make();
    ASSERT_TRUE(p->activate(p.get(), 96000, 1, 64));
    // Leaves the scope without stop or deactivate, so destroying the instance has to end
    // processing and release the engine by itself.
    EXPECT_TRUE(p->start_processing(p.get()));
    // destroyed while active and processing
  }
  {
    auto p = make();
    ASSERT_TRUE(p->activate(p.get(), 44100, 1, 64));
    ASSERT_TRUE(p->start_processing(p.get()));
    // No sidechain buffer, a zero-length block, and parameter events with bad values or ids.
    EventList ev;
    ev.param(0, 1141971201, NAN);
    ev.param(0, 999, 0.5);
    ev.param(0, 947936814, 1e9);
    ev.mod(0, 107348, INFINITY);
    Block b;
    b.main_in = noise(2, 32, 9);
    // Delivers the events with a block of no frames: they must take effect although there is no
    // audio to apply them to. The next block carries none and shows what they left behind.
    EXPECT_EQ(run_process(p.get(), b, 0, &ev), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(run_process(p.get(), b, 32), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // Also guards against the bad values reaching the audio: a NaN in the output would compare
    // unequal to the input.
    EXPECT_EQ(b.main_out, b.main_in);
    const auto* params = ext<clap_plugin_params_t>(p.get(), CLAP_EXT_PARAMS);
    double v = 0;
    ASSERT_TRUE(params->get_value(p.get(), 947936814, &v));
    EXPECT_EQ(v, 3.0);  // clamped to the largest step
    ASSERT_TRUE(params->get_value(p.get(), 1141971201, &v));
    EXPECT_EQ(v, 0.5);  // NaN ignored
    // A process call with no audio ports and no events is harmless.
    clap_process_t proc{};
    proc.frames_count = 16;
    EXPECT_EQ(p->process(p.get(), &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    p->stop_processing(p.get());
    p->deactivate(p.get());
  }
}

// A host that breaks the process contract: a null input-port array with a non-zero count, and a
// main input with fewer channels (or null channel pointers) than the layout. A channel the host
// did not give reads as silence; what the output buffer held before (last block's output) is
// never processed as input.
TEST_F(HostTest, MissingInputChannelsReadAsSilence) {
  enum class Breach { NullPortArray, OneChannel, NullChannel, NullChannelArray };
  for (Breach breach : {Breach::NullPortArray, Breach::OneChannel, Breach::NullChannel, Breach::NullChannelArray}) {
    SCOPED_TRACE(static_cast<int>(breach));
    auto p = make();
    ASSERT_TRUE(p->activate(p.get(), 48000, 1, 256));
    ASSERT_TRUE(p->start_processing(p.get()));
    // The second call uses other noise on the same instance, so input kept from the first block
    // would not pass for the right answer.
    for (int call = 0; call < 2; ++call) {
      const std::uint32_t frames = 256;
      auto in = noise(2, frames, 60 + call);
      auto side = noise(2, frames, 62 + call);
      std::vector<std::vector<float>> out(2, std::vector<float>(frames, 0.25f));  // stale output
      float* in_ptr[2] = {in[0].data(), in[1].data()};
      float* out_ptr[2] = {out[0].data(), out[1].data()};
      float* side_ptr[2] = {side[0].data(), side[1].data()};
      clap_audio_buffer_t inputs[2]{};
      inputs[0].data32 = in_ptr;
      inputs[0].channel_count = 2;
      inputs[1].data32 = side_ptr;
      inputs[1].channel_count = 2;
      // The right channel's pointer stays valid and its buffer holds noise, so reading past the
      // stated count of one would be audible in the output instead of crashing.
      if (breach == Breach::OneChannel) inputs[0].channel_count = 1;
      // Works after data32 was set because data32 points at in_ptr itself, not at a copy of it.
      if (breach == Breach::NullChannel) in_ptr[1] = nullptr;
      if (breach == Breach::NullChannelArray) inputs[0].data32 = nullptr;
      clap_audio_buffer_t output{};
      output.data32 = out_ptr;
      output.channel_count = 2;
      EventList events;
      OutputEvents sink;
      clap_process_t proc{};
      proc.steady_time = -1;
      proc.frames_count = frames;
      // The count below stays 2 even when the array is null, so the count alone cannot tell
      // whether the ports may be read.
      proc.audio_inputs = breach == Breach::NullPortArray ? nullptr : inputs;
      proc.audio_inputs_count = 2;
      proc.audio_outputs = &output;
      proc.audio_outputs_count = 1;
      proc.in_events = events.get();
      proc.out_events = sink.get();
      ASSERT_EQ(p->process(p.get(), &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
      // Listen Layer with nothing fitted: the output is the input, a missing channel silence.
      const bool left_given = breach == Breach::OneChannel || breach == Breach::NullChannel;
      // The right side is silent in all four breaches; the left survives only where its pointer
      // and a count of at least one were given. Stale output would read 0.25, and sidechain mixed
      // in would read as noise.
      for (std::uint32_t i = 0; i < frames; ++i) {
        ASSERT_EQ(out[0][i], left_given ? in[0][i] : 0.0f) << "sample " << i;
        ASSERT_EQ(out[1][i], 0.0f) << "sample " << i;
      }
    }
    p->stop_processing(p.get());
    p->deactivate(p.get());
  }
}

// An editor size read from a project reaches the host's get_size only once bounded: a damaged
// project's 0 x 0 or 4294967295 x 700 is never handed on as is (the window is at most an 8K
// display's 7680 x 4320), a size Tessel wrote is.
TEST_F(HostTest, LoadedEditorSizeIsBoundedBeforeTheHostSeesIt) {
  struct In {
    std::string bytes;
    std::size_t at = 0;
    // Holds the address of this object as its context, so a copied or moved In would still read
    // from the original. Keep it where it was constructed.
    clap_istream_t stream{this, read};
    static std::int64_t CLAP_ABI read(const clap_istream_t* s, void* buffer, std::uint64_t size) {
      auto* self = static_cast<In*>(s->ctx);
      // Hands out at most what is left, then 0 once everything is read, which a CLAP stream takes
      // as the end.
      const std::size_t n = std::min<std::uint64_t>(size, self->bytes.size() - self->at);
      std::memcpy(buffer, self->bytes.data() + self->at, n);
      self->at += n;
      return static_cast<std::int64_t>(n);
    }
  };
  struct Case {
    const char* size;
    std::uint32_t width, height;
  };
#if !defined(_WIN32)
  // On Linux the editor is offered only to a host with timers and descriptors to watch.
  static const clap_host_timer_support_t timers{[](const clap_host_t*, uint32_t, clap_id* id) {
                                                  *id = 1;
                                                  return true;
                                                },
                                                [](const clap_host_t*, clap_id) { return true; }};
  // Static, like the timers above, because the host keeps bare pointers to them and, as a fixture
  // member, outlives this function's locals.
  static const clap_host_posix_fd_support_t fds{[](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
                                                [](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
                                                [](const clap_host_t*, int) { return true; }};
  // Must be set before make(), since the plug-in looks up its host's extensions during init.
  host.extensions[CLAP_EXT_TIMER_SUPPORT] = &timers;
  host.extensions[CLAP_EXT_POSIX_FD_SUPPORT] = &fds;
#endif
  // Each side is bounded by itself: 4294967295 becomes 7680 while its height of 700 stays. The
  // zero size comes back as 960 x 610, and 1300 x 812 passes unchanged.
  for (const Case& c : {Case{"[0,0]", 960, 610}, Case{"[4294967295,700]", 7680, 700}, Case{"[1300,812]", 1300, 812}}) {
    auto p = make();
    // The editor's field is a JSON text stored as a string within the JSON document, hence the
    // escaped quotes around size.
    const std::string document = std::string(R"({"params":{},"fields":{"editor":"{\"size\":)") + c.size + R"(}"}})";
    In in;
    // The state begins with the document's length as eight bytes, lowest first. With "[0,0]" the
    // document has 52 characters, so the prefix is 0x34 followed by seven zero bytes.
    for (int i = 0; i < 8; ++i) in.bytes += static_cast<char>((document.size() >> (8 * i)) & 0xFF);
    in.bytes += document;
    ASSERT_TRUE(ext<clap_plugin_state_t>(p.get(), CLAP_EXT_STATE)->load(p.get(), &in.stream)) << document;
    std::uint32_t w = 0, h = 0;
    // Asked without creating a window: the size comes from the loaded state alone.
    ASSERT_TRUE(ext<clap_plugin_gui_t>(p.get(), CLAP_EXT_GUI)->get_size(p.get(), &w, &h));
    EXPECT_EQ(w, c.width) << c.size;
    EXPECT_EQ(h, c.height) << c.size;
  }
}

TEST_F(HostTest, FlushAppliesEventsWhileNotProcessing) {
  auto p = make();
  const auto* params = ext<clap_plugin_params_t>(p.get(), CLAP_EXT_PARAMS);
  EventList ev;
  // Both events move away from the defaults, Sections from 3 to 0 and Bypass from 0 to 1, so the
  // values read below can only come from the flush.
  ev.param(0, 947936814, 0);
  ev.param(0, 773352680, 1);
  OutputEvents out;
  params->flush(p.get(), ev.get(), out.get());
  double v = -1;
  ASSERT_TRUE(params->get_value(p.get(), 947936814, &v));
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(params->get_value(p.get(), 773352680, &v));
  EXPECT_EQ(v, 1.0);
  // A null input list must be taken as having no events.
  params->flush(p.get(), nullptr, out.get());
}

}  // namespace
