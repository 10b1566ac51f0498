// The host's render mode ("clap.render") through the built Tessel.clap: an offline bounce is the
// same bits every time and equals what real time plays on an idle machine, and nothing a host does
// during an offline render (a switch back to real time, a state load, a deactivation) leaves it
// waiting.
#include <clap/ext/state.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "built_plugin.h"
#include "clap/clap_extra.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/test_signals.h"
#include "test_host.h"

using namespace tessel::testing;

namespace {

constexpr double FS = 48000;
constexpr clap_id LISTEN = 1044975047, RESPONSE = 1807160385;

// Plucked bass notes, and as the sidechain the same notes through two allpass sections whose
// polarity relation to the main layer flips halfway: FOLLOW fits, then fits again.
struct Layers {
  std::vector<float> main, side;
};

Layers bass_pair(double seconds) {
  const auto n = static_cast<std::size_t>(seconds * FS);
  Layers l;
  l.main = plucked(55, static_cast<float>(FS), n, 0.5f, 0.4f);
  l.side = through_chain(l.main, make_fit({{120, 0.7f}, {900, 1.5f}}), static_cast<float>(FS));
  for (std::size_t i = n / 2; i < n; ++i) l.side[i] = -l.side[i];
  return l;
}

const clap_plugin_render_t* render_ext(const clap_plugin_t* p) {
  return static_cast<const clap_plugin_render_t*>(p->get_extension(p, CLAP_EXT_RENDER));
}

// How often the analysis thread has gone to sleep so far, or -1 where that cannot be read.
long analysis_thread_sleeps() {
#if defined(__linux__)
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != "tessel-analysis") continue;
    std::ifstream status(task.path() / "status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
      if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
#endif
  return -1;
}

// [main-thread] Real time on an idle machine: the sound card's period is long enough for the
// analysis to catch up. The analysis thread has caught up once it went to sleep twice after the
// call (the second sleep follows a look at the queue that began after the call); where that cannot
// be seen, a generous period stands in.
void wait_like_an_idle_machine() {
  const long before = analysis_thread_sleeps();
  if (before < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    return;
  }
  for (int i = 0; i < 10000 && analysis_thread_sleeps() < before + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// [audio-thread] The layers through an active plug-in in calls of `block` frames, Listen Sum, both
// channels alike; the first channel's output. `paced` waits after each call as real time waits for
// the sound card; offline renders call back to back.
std::vector<float> play(const clap_plugin_t* p, const Layers& l, std::uint32_t block, bool paced) {
  std::vector<float> out;
  out.reserve(l.main.size());
  EXPECT_TRUE(p->start_processing(p));
  for (std::size_t at = 0; at < l.main.size(); at += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, l.main.size() - at));
    Block b;
    const auto from = static_cast<std::ptrdiff_t>(at), to = static_cast<std::ptrdiff_t>(at + n);
    b.main_in.assign(2, std::vector<float>(l.main.begin() + from, l.main.begin() + to));
    b.side.assign(2, std::vector<float>(l.side.begin() + from, l.side.begin() + to));
    EventList events;
    if (at == 0) {
      events.param(0, LISTEN, 1);    // Sum
      events.param(0, RESPONSE, 0);  // 0.3 s: FOLLOW answers the flip within the render
    }
    run_process(p, b, n, &events);
    out.insert(out.end(), b.main_out[0].begin(), b.main_out[0].end());
    if (paced) wait_like_an_idle_machine();
  }
  p->stop_processing(p);
  return out;
}

// A fresh instance (a later activation would start from the alignment the last one held) rendering
// the layers in the given mode.
std::vector<float> render(const TestHost& host, const Layers& l, bool offline, std::uint32_t block,
                          bool paced = false) {
  auto p = make_plugin(library(), host);
  EXPECT_NE(p, nullptr);
  if (!p) return {};
  EXPECT_TRUE(render_ext(p.get())->set(p.get(), offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME));
  EXPECT_TRUE(p->activate(p.get(), FS, 1, block));
  auto out = play(p.get(), l, block, paced);
  p->deactivate(p.get());
  return out;
}

// RMS level in dB of x[from, to).
double level_db(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return 10 * std::log10(sum / double(to - from) + 1e-30);
}

// The first sample where a and b differ, or a.size().
std::size_t first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

class RenderMode : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(library().entry(), nullptr) << library().error(); }
  TestHost host;
};

}  // namespace

// Three offline bounces of the same pair are the same bits, and those of a real-time render whose
// host leaves the analysis time to catch up between calls (an idle machine).
TEST_F(RenderMode, OfflineBouncesAreIdenticalAndEqualAnIdleRealTimeRender) {
  const Layers l = bass_pair(4.0);
  const std::uint32_t block = 2048;
  const auto first = render(host, l, true, block);
  for (int run = 1; run < 3; ++run) {
    const auto again = render(host, l, true, block);
    const std::size_t at = first_difference(first, again);
    EXPECT_EQ(at, first.size()) << "bounce " << run + 1 << " differs from the first from " << double(at) / FS << " s";
  }
  const auto paced = render(host, l, false, block, true);
  const std::size_t at = first_difference(first, paced);
  EXPECT_EQ(at, first.size()) << "the bounce differs from the real-time render from " << double(at) / FS << " s";
  // The bounce is aligned after the flip: louder than the layers summed as they are.
  std::vector<float> dry(l.main.size());
  for (std::size_t i = 0; i < dry.size(); ++i) dry[i] = l.main[i] + l.side[i];
  const std::size_t from = l.main.size() - static_cast<std::size_t>(FS);
  EXPECT_GT(level_db(first, from, first.size()), level_db(dry, from, dry.size()) + 1.0);
}

// Calls far longer than the analysis queue holds (a second of audio each) lose no audio offline:
// the bounce repeats bit for bit and ends aligned like the bounce in ordinary calls (whose
// alignment, taken only where a call starts, comes a call later).
TEST_F(RenderMode, OfflineCallsLongerThanTheQueueRepeatBitForBit) {
  const Layers l = bass_pair(6.0);
  const auto first = render(host, l, true, 48000);
  const auto again = render(host, l, true, 48000);
  EXPECT_EQ(first_difference(first, again), first.size());
  const auto ordinary = render(host, l, true, 2048);
  const std::size_t from = l.main.size() - static_cast<std::size_t>(FS);
  EXPECT_NEAR(level_db(first, from, first.size()), level_db(ordinary, from, ordinary.size()), 0.5);
}

// While the audio thread renders offline, the main thread switches back to real time, loads a
// state, or deactivates (a careless host): every process call returns, and so does the main
// thread's call.
TEST_F(RenderMode, NothingDuringAnOfflineRenderLeavesAThreadWaiting) {
  const Layers l = bass_pair(3.0);
  enum class Interrupt { RealTime, Load, Deactivate };
  for (const Interrupt what : {Interrupt::RealTime, Interrupt::Load, Interrupt::Deactivate}) {
    SCOPED_TRACE(static_cast<int>(what));
    auto p = make_plugin(library(), host);
    ASSERT_NE(p, nullptr);
    const auto* state = static_cast<const clap_plugin_state_t*>(p->get_extension(p.get(), CLAP_EXT_STATE));
    std::string saved;
    clap_ostream_t out{&saved, [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t {
                         static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(b), n);
                         return static_cast<std::int64_t>(n);
                       }};
    ASSERT_TRUE(state->save(p.get(), &out));
    ASSERT_TRUE(render_ext(p.get())->set(p.get(), CLAP_RENDER_OFFLINE));
    ASSERT_TRUE(p->activate(p.get(), FS, 1, 512));
    auto audio = std::async(std::launch::async, [&] { play(p.get(), l, 512, false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto main = std::async(std::launch::async, [&] {
      switch (what) {
        case Interrupt::RealTime: EXPECT_TRUE(render_ext(p.get())->set(p.get(), CLAP_RENDER_REALTIME)); break;
        case Interrupt::Load: {
          struct Reader {
            const std::string* bytes;
            std::size_t at;
          } reader{&saved, 0};
          clap_istream_t in{&reader, [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t {
                              auto* r = static_cast<Reader*>(s->ctx);
                              const std::size_t k = std::min<std::size_t>(n, r->bytes->size() - r->at);
                              std::memcpy(b, r->bytes->data() + r->at, k);
                              r->at += k;
                              return static_cast<std::int64_t>(k);
                            }};
          EXPECT_TRUE(state->load(p.get(), &in));
          break;
        }
        case Interrupt::Deactivate: p->deactivate(p.get()); break;
      }
    });
    const auto deadline = std::chrono::seconds(60);
    if (main.wait_for(deadline) != std::future_status::ready || audio.wait_for(deadline) != std::future_status::ready) {
      ADD_FAILURE() << "a thread still waits after a minute";
      std::_Exit(1);  // the waiting threads cannot be joined
    }
    if (what != Interrupt::Deactivate) p->deactivate(p.get());
  }
}
