// Nothing Tessel throws reaches the host: every allocation a host call makes is made to fail in
// turn, and each call answers with its failure value (or succeeds) instead of unwinding into the
// host's C code. Afterwards the same instance still works.
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "clap/clap_plugin.h"
#include "core/tests/support/alloc_counter.h"
#include "test_host.h"

using namespace tessel;
using tessel::testing::FailingAllocations;
using tessel::testing::TestHost;

namespace {

struct Stream {
  std::string bytes;
  std::size_t at = 0;
  clap_ostream_t out{this, write};
  clap_istream_t in{this, read};
  static std::int64_t CLAP_ABI write(const clap_ostream_t* s, const void* buffer, std::uint64_t size) {
    static_cast<Stream*>(s->ctx)->bytes.append(static_cast<const char*>(buffer), size);
    return static_cast<std::int64_t>(size);
  }
  static std::int64_t CLAP_ABI read(const clap_istream_t* s, void* buffer, std::uint64_t size) {
    auto* self = static_cast<Stream*>(s->ctx);
    const std::size_t n = std::min<std::uint64_t>(size, self->bytes.size() - self->at);
    std::memcpy(buffer, self->bytes.data() + self->at, n);
    self->at += n;
    return static_cast<std::int64_t>(n);
  }
};

struct Outcome {
  bool threw = false;
  bool refused = false;  // an allocation failed during the call
};

// The call with the (after + 1)-th allocation of this thread failing, and what came of it.
Outcome with_failure_after(std::size_t after, const std::function<void()>& call) {
  Outcome o;
  try {
    FailingAllocations failing(after);
    call();
    o.refused = failing.refused();
  } catch (...) {
    o.threw = true;
  }
  return o;
}

// Walks the failure through every allocation the call makes, until it runs without one failing;
// the number of allocations the call makes.
std::size_t fail_each_allocation(const char* what, const std::function<void()>& call,
                                 const std::function<void()>& after) {
  for (std::size_t n = 0; n < 100000; ++n) {
    const Outcome o = with_failure_after(n, call);
    EXPECT_FALSE(o.threw) << what << ": an exception left the call when allocation " << n + 1 << " failed";
    if (after) after();
    if (o.threw || !o.refused) return n;
  }
  ADD_FAILURE() << what << " never ran to its end";
  return 0;
}

}  // namespace

TEST(HostCallFailure, AllocationFailuresNeverLeaveAHostCall) {
  TestHost host;
  // Creation: a plug-in or nothing.
  EXPECT_GT(fail_each_allocation(
                "create",
                [&] {
                  if (const clap_plugin_t* p = create_clap_plugin(host.host())) p->destroy(p);
                },
                nullptr),
            0u);

  const clap_plugin_t* p = create_clap_plugin(host.host());
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->init(p));
  const auto* params = static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
  const auto* state = static_cast<const clap_plugin_state_t*>(p->get_extension(p, CLAP_EXT_STATE));
  Stream saved;
  ASSERT_TRUE(state->save(p, &saved.out));

  // Activation (the engine, the analysis worker and its thread), then a failed one must leave the
  // instance able to activate again.
  EXPECT_GT(fail_each_allocation(
                "activate", [&] { p->activate(p, 48000, 1, 512) ? p->deactivate(p) : void(); },
                [&] {
                  ASSERT_TRUE(p->activate(p, 48000, 1, 512));
                  p->deactivate(p);
                }),
            0u);
  ASSERT_TRUE(p->activate(p, 48000, 1, 512));

  // The test's own streams allocate nothing inside the calls.
  Stream sink;
  sink.bytes.reserve(4 * saved.bytes.size());
  EXPECT_GT(fail_each_allocation(
                "save",
                [&] {
                  sink.bytes.clear();
                  state->save(p, &sink.out);
                },
                nullptr),
            0u);
  Stream source{saved.bytes};
  EXPECT_GT(fail_each_allocation(
                "load (re-initializes the active instance)",
                [&] {
                  source.at = 0;
                  state->load(p, &source.in);
                },
                nullptr),
            0u);
  fail_each_allocation(
      "value to text",
      [&] {
        char text[64];
        params->value_to_text(p, 1807160385, 0.5, text, sizeof text);
      },
      nullptr);
  fail_each_allocation(
      "text to value",
      [&] {
        double v = 0;
        params->text_to_value(p, 1807160385, "1.50 s", &v);
      },
      nullptr);

  // Still whole: it saves what it saved before and loads it.
  Stream again;
  ASSERT_TRUE(state->save(p, &again.out));
  EXPECT_EQ(again.bytes, saved.bytes);
  Stream back{saved.bytes};
  EXPECT_TRUE(state->load(p, &back.in));
  p->deactivate(p);
  p->destroy(p);
}
