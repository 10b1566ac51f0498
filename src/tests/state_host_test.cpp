// Saved state as a host sees it: the built Tessel.clap loaded through clap_entry, "clap.state"
// driven with in-memory streams.
#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "built_plugin.h"
#include "clap/clap_extra.h"
#include "state_fixtures.h"
#include "test_host.h"

using namespace tessel::testing;

namespace {

// A host stream to save into: takes at most `piece` bytes a call, refuses after `capacity`.
struct MemoryOut {
  clap_ostream_t stream{this, write};
  std::string bytes;
  std::size_t piece = SIZE_MAX;
  std::size_t capacity = SIZE_MAX;

  static std::int64_t CLAP_ABI write(const clap_ostream_t* s, const void* buffer, std::uint64_t size) {
    auto* self = static_cast<MemoryOut*>(s->ctx);
    const std::size_t n = std::min<std::uint64_t>({size, self->piece, self->capacity - self->bytes.size()});
    if (n == 0) return -1;
    self->bytes.append(static_cast<const char*>(buffer), n);
    return static_cast<std::int64_t>(n);
  }
};

// A host stream to load from, giving at most `piece` bytes a call.
struct MemoryIn {
  explicit MemoryIn(std::string b, std::size_t p = SIZE_MAX) : bytes(std::move(b)), piece(p) {}
  clap_istream_t stream{this, read};
  std::string bytes;
  std::size_t piece;
  std::size_t at = 0;

  static std::int64_t CLAP_ABI read(const clap_istream_t* s, void* buffer, std::uint64_t size) {
    auto* self = static_cast<MemoryIn*>(s->ctx);
    const std::size_t n = std::min<std::uint64_t>({size, self->piece, self->bytes.size() - self->at});
    std::memcpy(buffer, self->bytes.data() + self->at, n);
    self->at += n;
    return static_cast<std::int64_t>(n);
  }
};

std::vector<std::uint32_t> rescans;  // flags of every rescan request, in order
void CLAP_ABI host_rescan(const clap_host_t*, clap_param_rescan_flags flags) { rescans.push_back(flags); }
void CLAP_ABI host_clear(const clap_host_t*, clap_id, clap_param_clear_flags) {}
void CLAP_ABI host_request_flush(const clap_host_t*) {}
const clap_host_params_t HOST_PARAMS = {host_rescan, host_clear, host_request_flush};

const clap_id MODE_ID = 3357091;
const clap_id GATE_ID = 3165387;
const clap_id SECTIONS_ID = 947936814;

class StateHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(library().entry(), nullptr) << library().error();
    host.extensions[CLAP_EXT_PARAMS] = &HOST_PARAMS;
    rescans.clear();
  }
  PluginPtr make() { return make_plugin(library(), host, PLUGIN_ID); }
  static const clap_plugin_state_t* state(const clap_plugin_t* p) {
    return static_cast<const clap_plugin_state_t*>(p->get_extension(p, CLAP_EXT_STATE));
  }
  static std::string save(const clap_plugin_t* p) {
    MemoryOut out;
    out.piece = 13;  // hosts may take the bytes in small pieces
    EXPECT_TRUE(state(p)->save(p, &out.stream));
    return out.bytes;
  }
  static bool load(const clap_plugin_t* p, const std::string& bytes, std::size_t piece = SIZE_MAX) {
    MemoryIn in(bytes, piece);
    return state(p)->load(p, &in.stream);
  }
  static double value(const clap_plugin_t* p, clap_id id) {
    const auto* params = static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
    double v = -1;
    EXPECT_TRUE(params->get_value(p, id, &v));
    return v;
  }
  TestHost host;
};

std::string doc(std::string_view params, std::string_view fields) {
  return R"({"version":"0.4.0","params":{)" + std::string(params) + R"(},"fields":{)" + std::string(fields) + "}}";
}

const std::string_view HOLD = R"("mode":{"string":"hold"})";
const std::string_view FOLLOW = R"("mode":{"string":"follow"})";
const std::string_view FIT_DEFAULT =
    R"({\"flip\":false,\"count\":0,\"sections\":[{\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7},)"
    R"({\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7}]})";
const std::string_view FIT_COUNT_9 =
    R"({\"flip\":true,\"count\":9,\"sections\":[{\"fc\":90.0,\"q\":0.5},{\"fc\":180.0,\"q\":1.0},)"
    R"({\"fc\":360.0,\"q\":2.0},{\"fc\":720.0,\"q\":3.0}]})";

// Every parameter, the editor size and the alignment away from their defaults, as 0.4.0 saved it.
const std::string RICH(SAVED_BY_0_4_0);

}  // namespace

TEST_F(StateHostTest, OfferedAndFreshInstanceSavesTheDefaultDocument) {
  auto p = make();
  ASSERT_NE(state(p.get()), nullptr);
  EXPECT_EQ(save(p.get()), framed(DEFAULT_DOCUMENT));
}

// The examples of the saved-state format, each into a fresh instance: whether the load succeeds
// and what the instance saves afterwards.
TEST_F(StateHostTest, Examples) {
  struct Case {
    const char* name;
    std::string stream;
    bool loads;
    std::string saved;
  };
  const std::string def(DEFAULT_DOCUMENT);
  const std::string hold = default_with({{FOLLOW, HOLD}});
  // A document may end in white space; padded to the 1 MiB a state may hold, and one byte beyond.
  const std::size_t bound = 1024 * 1024;
  const std::string padded = doc(HOLD, "") + std::string(bound - doc(HOLD, "").size(), ' ');
  const Case cases[] = {
      {"fresh instance document", framed(def), true, def},
      {"every value changed", framed(RICH), true, resaved(RICH)},
      {"mode hold only", framed(doc(HOLD, "")), true, hold},
      {"wrong kind and unknown key", framed(doc(R"("mode":{"f32":1.0},"wobble":{"f32":1.0})", "")), true, def},
      {"count 9 kept", framed(doc("", std::string(R"("tessel-fit":")") + std::string(FIT_COUNT_9) + "\"")), true,
       default_with({{FIT_DEFAULT, FIT_COUNT_9}})},
      {"three sections skipped, params load",
       framed(doc(R"("mode":{"string":"hold"},"gate":{"f32":-40.0})",
                  R"("tessel-fit":"{\"flip\":true,\"count\":1,\"sections\":[[90,1],[90,1],[90,1]]}")")),
       true, default_with({{FOLLOW, HOLD}, {R"("gate":{"f32":-50.0})", R"("gate":{"f32":-40.0})"}})},
      {"padded to the bound", framed(padded), true, hold},
      {"padded beyond the bound", framed(padded + " "), false, def},
      {"short stream", framed(RICH).substr(0, 5), false, def},
      {"length beyond the stream", framed(RICH, RICH.size() + 1), false, def},
      {"zero length", framed(RICH, 0), false, def},
      {"invalid JSON", framed(R"({"params":{"mode":{"string":"hold"}},"fields":{})"), false, def},
      {"missing params", framed(R"({"version":"0.4.0","fields":{}})"), false, def},
      {"missing fields", framed(R"({"version":"0.4.0","params":{"mode":{"string":"hold"}}})"), false, def},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = make();
    EXPECT_EQ(load(p.get(), c.stream, 7), c.loads);
    EXPECT_EQ(save(p.get()), framed(c.saved));
    EXPECT_EQ(rescans.size(), c.loads ? 1u : 0u);
    rescans.clear();
  }
}

// Projects saved by 0.4.0 load unchanged: every value as that release saved it, read back through
// the host's parameter texts, and saved again byte for byte with only the release's "version" new.
TEST_F(StateHostTest, DocumentsSavedBy040LoadUnchanged) {
  auto p = make();
  ASSERT_TRUE(load(p.get(), framed(RICH)));
  EXPECT_EQ(save(p.get()), framed(resaved(RICH)));
  const auto* params = static_cast<const clap_plugin_params_t*>(p->get_extension(p.get(), CLAP_EXT_PARAMS));
  const std::pair<const char*, const char*> texts[] = {
      {"Mode", "Learn"},     {"Response", "0.75 s"}, {"Low", "45 Hz"},      {"High", "9.00 kHz"}, {"Sections", "2"},
      {"Gate", "-61.25 dB"}, {"Listen", "Sum"},      {"Output", "-3.7 dB"}, {"Bypass", "On"},
  };
  ASSERT_EQ(params->count(p.get()), std::size(texts));
  for (std::uint32_t i = 0; i < params->count(p.get()); ++i) {
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(p.get(), i, &info));
    SCOPED_TRACE(info.name);
    ASSERT_STREQ(info.name, texts[i].first);
    double v = -1;
    ASSERT_TRUE(params->get_value(p.get(), info.id, &v));
    char text[64] = {};
    ASSERT_TRUE(params->value_to_text(p.get(), info.id, v, text, sizeof text));
    EXPECT_STREQ(text, texts[i].second);
  }
  // The default document 0.4.0 saved reads as this release's default.
  auto fresh = make();
  const std::string_view current = R"("version":")" TESSEL_VERSION R"(")";
  const std::string default_040 = default_with({{current, R"("version":"0.4.0")"}});
  ASSERT_EQ(resaved(default_040), DEFAULT_DOCUMENT);
  ASSERT_TRUE(load(fresh.get(), framed(default_040)));
  EXPECT_EQ(save(fresh.get()), framed(DEFAULT_DOCUMENT));
}

TEST_F(StateHostTest, RoundTripIntoAFreshInstance) {
  auto first = make();
  ASSERT_TRUE(load(first.get(), framed(RICH)));
  // Values the host set itself are saved too.
  EventList ev;
  ev.param(0, GATE_ID, 0.25);
  OutputEvents out;
  static_cast<const clap_plugin_params_t*>(first->get_extension(first.get(), CLAP_EXT_PARAMS))
      ->flush(first.get(), ev.get(), out.get());
  const std::string saved = save(first.get());
  auto second = make();
  ASSERT_TRUE(load(second.get(), saved, 1));
  EXPECT_EQ(save(second.get()), saved);
  std::string expected = resaved(RICH);  // host value 0.25 of Gate is -60 dB
  expected.replace(expected.find("-61.25"), 6, "-60.0");
  EXPECT_EQ(saved, framed(expected));
  for (clap_id id : {MODE_ID, GATE_ID, SECTIONS_ID}) EXPECT_EQ(value(second.get(), id), value(first.get(), id));
}

TEST_F(StateHostTest, LoadAsksTheHostToRescanValues) {
  auto p = make();
  ASSERT_EQ(value(p.get(), MODE_ID), 0.0);
  ASSERT_TRUE(load(p.get(), framed(doc(HOLD, ""))));
  ASSERT_EQ(rescans, std::vector<std::uint32_t>{CLAP_PARAM_RESCAN_VALUES});
  EXPECT_EQ(value(p.get(), MODE_ID), 2.0);
  // A host without clap.params loads just the same.
  host.extensions.erase(CLAP_EXT_PARAMS);
  auto bare = make();
  EXPECT_TRUE(load(bare.get(), framed(doc(HOLD, ""))));
  EXPECT_EQ(rescans.size(), 1u);
}

TEST_F(StateHostTest, SaveFailsWhenTheStreamRefusesBytes) {
  auto p = make();
  for (std::size_t capacity : {std::size_t{0}, std::size_t{4}, std::size_t{8}, DEFAULT_DOCUMENT.size() + 7}) {
    MemoryOut out;
    out.capacity = capacity;
    EXPECT_FALSE(state(p.get())->save(p.get(), &out.stream)) << capacity;
  }
}

// A loaded alignment is heard from the next block: loading into a running instance plays the same
// samples as loading before the first activation, and "count" 9 plays as four sections.
TEST_F(StateHostTest, LoadedAlignmentIsHeardAtOnce) {
  const std::string with_fit = framed(doc(HOLD, std::string(R"("tessel-fit":")") + std::string(FIT_COUNT_9) + "\""));
  const auto with_count = [](char count) {
    std::string fit(FIT_COUNT_9);
    fit.replace(fit.find("9"), 1, 1, count);
    return framed(doc(HOLD, std::string(R"("tessel-fit":")") + fit + "\""));
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  auto noise = [&](std::size_t frames) {
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    for (auto& ch : out)
      for (auto& x : ch) x = d(rng);
    return out;
  };
  Block probe;
  probe.main_in = noise(512);
  probe.side = noise(512);

  // Running with the default alignment, then loaded.
  auto running = make();
  ASSERT_TRUE(running->activate(running.get(), 48000, 1, 4096));
  ASSERT_TRUE(running->start_processing(running.get()));
  for (int i = 0; i < 20; ++i) {
    Block b;
    b.main_in = noise(480);
    b.side = noise(480);
    run_process(running.get(), b, 480);
  }
  ASSERT_TRUE(load(running.get(), with_fit));
  Block after_load = probe;
  run_process(running.get(), after_load, 512);

  // Loaded before its first activation.
  auto preloaded = make();
  ASSERT_TRUE(load(preloaded.get(), with_fit));
  ASSERT_TRUE(preloaded->activate(preloaded.get(), 48000, 1, 4096));
  ASSERT_TRUE(preloaded->start_processing(preloaded.get()));
  Block first_block = probe;
  run_process(preloaded.get(), first_block, 512);
  EXPECT_EQ(after_load.main_out, first_block.main_out);

  // The same sections counted 4 and 3, loaded before activation.
  auto first_block_with = [&](char count) {
    auto p = make();
    EXPECT_TRUE(load(p.get(), with_count(count)));
    EXPECT_TRUE(p->activate(p.get(), 48000, 1, 4096));
    EXPECT_TRUE(p->start_processing(p.get()));
    Block b = probe;
    run_process(p.get(), b, 512);
    p->stop_processing(p.get());
    p->deactivate(p.get());
    return b.main_out;
  };
  const auto four = first_block_with('4');
  EXPECT_EQ(four, first_block.main_out);

  for (auto* p : {running.get(), preloaded.get()}) {
    p->stop_processing(p);
    p->deactivate(p);
  }
  // The equalities above hold as well when no alignment is heard at all: the loaded one must change
  // the layer, and so must the count of its sections.
  EXPECT_NE(first_block.main_out, probe.main_in) << "the loaded alignment is not heard";
  EXPECT_NE(first_block_with('3'), four);
}

// Loading re-initializes an instance that has been active, with the layout in force: in the mono
// layout the engine stays a mono one after a load, which shows in how it hears a two-channel
// sidechain in SUM: folded to one channel, (L + R) / 2, where a stereo engine would take L alone.
// The loaded alignment is a polarity flip, so the layer comes out inverted, and Output is 0 dB.
TEST_F(StateHostTest, LoadAfterActivationKeepsTheLayout) {
  auto p = make();
  const auto* cfg =
      static_cast<const clap_plugin_audio_ports_config_t*>(p->get_extension(p.get(), CLAP_EXT_AUDIO_PORTS_CONFIG));
  ASSERT_TRUE(cfg->select(p.get(), 1));
  const std::string sum_flipped = default_with(
      {{R"("listen":{"string":"layer"})", R"("listen":{"string":"sum"})"}, {R"(\"flip\":false)", R"(\"flip\":true)"}});
  auto heard = [&] {
    Block b;
    b.main_in.assign(1, std::vector<float>(256, 0.5f));
    b.side = {std::vector<float>(256, 0.25f), std::vector<float>(256, 0.125f)};
    EXPECT_EQ(run_process(p.get(), b, 256), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    return b.main_out;
  };
  const std::vector<std::vector<float>> mono_engine(1, std::vector<float>(256, -0.5f + (0.25f + 0.125f) * 0.5f));
  ASSERT_TRUE(p->activate(p.get(), 44100, 1, 1024));
  ASSERT_TRUE(p->start_processing(p.get()));
  ASSERT_TRUE(load(p.get(), framed(RICH)));
  ASSERT_TRUE(load(p.get(), framed(sum_flipped)));
  EXPECT_EQ(heard(), mono_engine);
  p->stop_processing(p.get());
  p->deactivate(p.get());
  ASSERT_TRUE(load(p.get(), framed(DEFAULT_DOCUMENT)));
  EXPECT_EQ(save(p.get()), framed(DEFAULT_DOCUMENT));
  ASSERT_TRUE(load(p.get(), framed(sum_flipped)));
  ASSERT_TRUE(p->activate(p.get(), 44100, 1, 1024));
  ASSERT_TRUE(p->start_processing(p.get()));
  EXPECT_EQ(heard(), mono_engine);
  p->stop_processing(p.get());
  p->deactivate(p.get());
}
