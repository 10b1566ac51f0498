// A host-abuse run against the built Tessel.clap, loaded through clap_entry as a host loads it, in
// the spirit of the plug-in validators hosts use. Each round, repeatable from its seed, activates
// one instance several times at 44.1, 48, 96 and 192 kHz in both port configurations and plays
// blocks of random sizes (0, 1, primes, up to the maximum) with parameter events at random frames
// (out of range, NaN, infinite, modulation), bursts of NaN, infinities, denormals, full scale and
// loud finite values (1e3 up to the largest float) in both layers, single, in clusters, as stretches
// of noise up to half a second and in the first block after an activation, resets and start/stop
// processing; meanwhile the main thread saves and loads states, loads some while inactive, and
// switches the render mode between real time and offline (some activations render offline from the
// start, and the audio thread never paces its calls).
//
// Judged by: no crash (and no sanitizer report, under the sanitizer presets), no hang, output finite
// at every sample whose input was finite, no allocation and no lock but the plug-in lock on the
// audio thread (offline too, where it waits for the analysis), no analysis thread after a load
// while inactive, and at the end of every round the alignment heard equal to the one saved.
//
//   host_abuse_tests [--seed N|random] [--rounds N] [--first-round N] [--seconds S] [--editor]
//                    [--plugin PATH/Tessel.clap]
//
// CI runs a fixed seed for a few rounds; `--seed random --seconds 3600` runs for an hour and
// prints its seed, and a failing round is replayed with `--seed N --first-round R --rounds 1`.
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clap/clap_extra.h"
#include "core/tests/support/alloc_counter.h"
#include "test_host.h"
#include "thread_probe.h"

#if defined(__linux__)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#endif

using namespace tessel::testing;

namespace {

// ---------------------------------------------------------------- options

struct Options {
  std::uint64_t seed = 20261214;
  std::uint64_t first_round = 0;
  std::uint64_t rounds = 4;
  double seconds = 0.0;  // when set, rounds run until the time is up, shared by the tests that run
  bool editor = false;
  std::string plugin = TESSEL_CLAP_PATH;
};
Options options;

// ---------------------------------------------------------------- the audio thread's locks

// Every pthread mutex and rwlock the plug-in takes goes through here (the program exports these
// names, so the loaded plug-in binds to them). On the watched audio thread they are recorded: which
// mutexes it locks, how often it found one held, and any reader-writer lock at all. ThreadSanitizer
// keeps its own versions of these names, so its build records nothing here.
struct LockRecord {
  static constexpr int MAX = 8;
  const void* mutexes[MAX] = {};
  int distinct = 0;
  std::uint64_t locks = 0;
  std::uint64_t waits = 0;
  std::uint64_t rwlocks = 0;
  void note(const void* m) {
    ++locks;
    for (int i = 0; i < distinct; ++i)
      if (mutexes[i] == m) return;
    if (distinct < MAX) mutexes[distinct] = m;
    ++distinct;
  }
};
thread_local bool watched = false;
thread_local LockRecord lock_record;

#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define TESSEL_ABUSE_WATCHES_LOCKS 1
template <class F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
#endif

}  // namespace

#if defined(TESSEL_ABUSE_WATCHES_LOCKS)
extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  static const auto real = next_symbol<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
  if (watched) {
    lock_record.note(m);
    if (pthread_mutex_trylock(m) == 0) return 0;
    ++lock_record.waits;
  }
  return real(m);
}
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  static const auto real = next_symbol<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
  if (watched) ++lock_record.rwlocks;
  return real(l);
}
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  static const auto real = next_symbol<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
  if (watched) ++lock_record.rwlocks;
  return real(l);
}
#endif

namespace {

// ---------------------------------------------------------------- plug-in access

const char* const ID = "io.quib.keelhouse.tessel";
constexpr clap_id MODE = 3357091, LISTEN = 1044975047, OUTPUT = 1141971201, BYPASS = 773352680;
const clap_id PARAM_IDS[] = {MODE, 1807160385, 107348, 3202466, 947936814, 3165387, LISTEN, OUTPUT, BYPASS};

PluginLibrary& library() {
  static PluginLibrary lib(options.plugin);
  return lib;
}

template <class T>
const T* ext(const clap_plugin_t* p, const char* id) {
  return static_cast<const T*>(p->get_extension(p, id));
}

struct MemoryStream {
  std::string bytes;
  std::size_t at = 0;
  clap_ostream_t out{this, write};
  clap_istream_t in{this, read};
  static std::int64_t CLAP_ABI write(const clap_ostream_t* s, const void* buffer, std::uint64_t size) {
    static_cast<MemoryStream*>(s->ctx)->bytes.append(static_cast<const char*>(buffer), size);
    return static_cast<std::int64_t>(size);
  }
  static std::int64_t CLAP_ABI read(const clap_istream_t* s, void* buffer, std::uint64_t size) {
    auto* self = static_cast<MemoryStream*>(s->ctx);
    const std::size_t n = std::min<std::uint64_t>({size, 97, self->bytes.size() - self->at});
    std::memcpy(buffer, self->bytes.data() + self->at, n);
    self->at += n;
    return static_cast<std::int64_t>(n);
  }
};

std::string save(const clap_plugin_t* p) {
  MemoryStream s;
  EXPECT_TRUE(ext<clap_plugin_state_t>(p, CLAP_EXT_STATE)->save(p, &s.out));
  return s.bytes;
}

bool load(const clap_plugin_t* p, const std::string& bytes) {
  MemoryStream s{bytes};
  return ext<clap_plugin_state_t>(p, CLAP_EXT_STATE)->load(p, &s.in);
}

std::string framed(const std::string& document) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += static_cast<char>((static_cast<std::uint64_t>(document.size()) >> (8 * i)) & 0xFF);
  return out + document;
}

// ---------------------------------------------------------------- the alignment, read and heard

struct SavedFit {
  bool flip = false;
  std::uint64_t count = 0;
  float fc[4]{}, q[4]{};
};

// The "tessel-fit" field of a saved stream, read by the test's own scan of its text.
SavedFit saved_fit(const std::string& stream) {
  std::string text = stream.size() > 8 ? stream.substr(8) : std::string();
  text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
  SavedFit fit;
  std::size_t at = text.find("\"tessel-fit\":");
  // The number after the next `"key":`, moving past it.
  const auto number = [&](const char* key) {
    at = text.find(std::string("\"") + key + "\":", at);
    if (at == std::string::npos) return NAN;
    at += std::strlen(key) + 3;
    return std::strtof(text.c_str() + at, nullptr);
  };
  EXPECT_NE(at, std::string::npos) << text;
  if (at == std::string::npos) return fit;
  const std::size_t flip = text.find("\"flip\":", at);
  EXPECT_NE(flip, std::string::npos) << text;
  if (flip == std::string::npos) return fit;
  fit.flip = text.compare(flip + 7, 4, "true") == 0;
  fit.count = static_cast<std::uint64_t>(number("count"));
  for (int k = 0; k < 4; ++k) {
    fit.fc[k] = number("fc");
    fit.q[k] = number("q");
    EXPECT_TRUE(std::isfinite(fit.fc[k]) && std::isfinite(fit.q[k])) << text;
  }
  return fit;
}

// The impulse response a chain built from `fit` at fs plays: sections clamped into 30 Hz ..
// 0.45 fs and q 0.2 .. 4, at most four, coefficients from the textbook second-order allpass.
std::vector<double> impulse_response(const SavedFit& fit, float fs, std::size_t n) {
  std::vector<double> x(n, 0.0);
  x[0] = fit.flip ? -0.5 : 0.5;
  for (std::uint64_t k = 0; k < std::min<std::uint64_t>(fit.count, 4); ++k) {
    const float f = std::min(0.45f * fs, std::max(30.0f, fit.fc[k]));
    const float r = std::min(4.0f, std::max(0.2f, fit.q[k]));
    const float w0 = f * 6.2831855f / fs;
    const float alpha = std::sin(w0) / (2.0f * r);
    const double a1 = (-2.0f * std::cos(w0)) / (1.0f + alpha), a2 = (1.0f - alpha) / (1.0f + alpha);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = a2 * v + a1 * x1 + x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  return x;
}

// ---------------------------------------------------------------- one process call

struct Audio {
  std::vector<std::vector<float>> in, out, side;
  std::vector<char> bad;  // per frame: some input sample not finite
};

float pick_value(std::mt19937_64& rng) {
  const float inf = std::numeric_limits<float>::infinity();
  switch (rng() % 8) {
    case 0: return NAN;
    case 1: return inf;
    case 2: return -inf;
    case 3: return 1e-40f;  // denormal
    case 4: return (rng() % 2) ? 1.0f : -1.0f;
    default: return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
  }
}

double pick_param_value(std::mt19937_64& rng) {
  switch (rng() % 9) {
    case 0: return NAN;
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return -3.0;
    case 4: return 1e9;
    default: return std::uniform_real_distribution<double>(0.0, 3.0)(rng);
  }
}

std::uint32_t pick_frames(std::mt19937_64& rng, std::uint32_t max_frames) {
  static const std::uint32_t SIZES[] = {0, 1, 2, 3, 5, 7, 13, 31, 127, 257, 509, 1021, 2039, 4093};
  switch (rng() % 4) {
    case 0: return std::min(SIZES[rng() % std::size(SIZES)], max_frames);
    case 1: return max_frames;
    default: return static_cast<std::uint32_t>(rng() % (max_frames + 1));
  }
}

// Two related layers, played in a loop: noise, and the same noise inverted and a few samples late
// with a little noise of its own, so the worker measures and fits while the state traffic goes on.
struct Material {
  static constexpr std::size_t FRAMES = std::size_t{1} << 16;
  Material(std::mt19937_64& rng) : main(FRAMES), side(FRAMES) {
    std::uniform_real_distribution<float> level(-0.5f, 0.5f);
    const std::size_t delay = 1 + rng() % 24;
    for (float& x : main) x = level(rng);
    for (std::size_t i = 0; i < FRAMES; ++i) side[i] = -main[(i + FRAMES - delay) % FRAMES] + 0.05f * level(rng);
  }
  std::vector<float> main, side;
  std::size_t at = 0;
  bool first_block = true;  // the next block is the first after an activation
  // A burst running across blocks: spikes `gap` frames apart, or a stretch of loud noise.
  struct Burst {
    std::size_t spikes_left = 0, gap = 0, wait = 0, noise_left = 0;
    bool side = false;
    std::size_t channel = 0;
  } burst;
};

// A loud but finite value: 1e3 to the largest float, evenly spread in decibels, either sign.
float pick_loud_value(std::mt19937_64& rng) {
  const float exponent = std::uniform_real_distribution<float>(3.0f, 38.53f)(rng);
  const float v = std::fmin(std::pow(10.0f, exponent), std::numeric_limits<float>::max());
  return rng() % 2 ? v : -v;
}

std::uint64_t clustered_bursts = 0, noise_bursts = 0, first_block_bursts = 0;

// Starts, now and then, a cluster of two to six loud spikes 10 to 200 ms apart or up to half a
// second of loud noise, in either layer, and plays what is running of one into the block.
void add_running_burst(std::mt19937_64& rng, Material& m, Audio& a, std::uint32_t frames, std::size_t channels,
                       double fs) {
  Material::Burst& b = m.burst;
  if (b.spikes_left == 0 && b.noise_left == 0 && rng() % 60 == 0) {
    b = {};
    b.side = rng() % 2;
    b.channel = rng() % channels;
    if (rng() % 2) {
      b.spikes_left = 2 + rng() % 5;
      b.gap = static_cast<std::size_t>(fs * std::uniform_real_distribution<double>(0.01, 0.2)(rng));
      ++clustered_bursts;
    } else {
      b.noise_left = 1 + static_cast<std::size_t>(fs * std::uniform_real_distribution<double>(0.0, 0.5)(rng));
      ++noise_bursts;
    }
  }
  auto& ch = (b.side ? a.side : a.in)[b.channel];
  for (std::uint32_t i = 0; i < frames && (b.spikes_left > 0 || b.noise_left > 0); ++i) {
    if (b.noise_left > 0) {
      ch[i] = pick_loud_value(rng);
      --b.noise_left;
    } else if (b.wait > 0) {
      --b.wait;
    } else {
      ch[i] = pick_loud_value(rng);
      --b.spikes_left;
      b.wait = b.gap;
    }
  }
}

// The material, now and then with a burst of NaN, infinities, denormals or full scale in either
// layer, loud bursts running across blocks, and a loud one in the first block after an activation.
void fill(std::mt19937_64& rng, Material& m, Audio& a, std::uint32_t frames, std::size_t channels, double fs) {
  a.in.assign(channels, std::vector<float>(frames));
  a.side.assign(channels, std::vector<float>(frames));
  for (std::uint32_t i = 0; i < frames; ++i, m.at = (m.at + 1) % Material::FRAMES)
    for (std::size_t c = 0; c < channels; ++c) {
      a.in[c][i] = m.main[m.at];
      a.side[c][i] = m.side[m.at];
    }
  if (frames > 0 && m.first_block) {
    m.first_block = false;
    if (rng() % 2) {
      auto& layer = rng() % 2 ? a.in : a.side;
      const std::size_t spikes = 1 + rng() % 3;
      for (std::size_t k = 0; k < spikes; ++k) layer[rng() % channels][rng() % frames] = pick_loud_value(rng);
      ++first_block_bursts;
    }
  }
  add_running_burst(rng, m, a, frames, channels, fs);
  if (frames > 0 && rng() % 3 == 0) {
    auto& layer = rng() % 2 ? a.in : a.side;
    auto& ch = layer[rng() % channels];
    const std::uint32_t start = static_cast<std::uint32_t>(rng() % frames);
    const std::uint32_t length = std::min<std::uint32_t>(frames - start, 1 + static_cast<std::uint32_t>(rng() % 64));
    const bool loud = rng() % 8 == 0;
    for (std::uint32_t i = start; i < start + length; ++i) ch[i] = loud ? pick_loud_value(rng) : pick_value(rng);
  }
  a.bad.assign(frames, 0);
  for (std::uint32_t i = 0; i < frames; ++i)
    for (auto* layer : {&a.in, &a.side})
      for (auto& ch : *layer)
        if (!std::isfinite(ch[i])) a.bad[i] = 1;
}

EventList random_events(std::mt19937_64& rng, std::uint32_t frames) {
  EventList ev;
  const int n = static_cast<int>(rng() % 6);
  std::vector<std::uint32_t> times(n);
  for (auto& t : times) t = frames ? static_cast<std::uint32_t>(rng() % frames) : 0;
  std::sort(times.begin(), times.end());
  for (std::uint32_t t : times) {
    const clap_id id = rng() % 10 == 0 ? 12345u : PARAM_IDS[rng() % std::size(PARAM_IDS)];
    switch (rng() % 4) {
      case 0: ev.mod(t, id, pick_param_value(rng) - 1.5); break;
      case 1: ev.transport(t); break;
      default: ev.param(t, id, pick_param_value(rng)); break;
    }
  }
  return ev;
}

// Statistics of the audio thread, judged after each activation.
struct AudioStats {
  std::uint64_t blocks = 0;
  std::uint64_t allocations = 0;
  std::uint64_t non_finite = 0;  // output samples not finite where the input was
  LockRecord locks;
};

// [audio-thread] One call of the plug-in with `a`, checked.
void play(const clap_plugin_t* p, std::mt19937_64& rng, Audio& a, std::uint32_t frames, std::size_t channels,
          AudioStats& stats, const EventList* events) {
  const bool in_place = rng() % 2;
  a.out = in_place ? a.in : std::vector<std::vector<float>>(channels, std::vector<float>(frames, 0.0f));
  std::vector<float*> in_ptr(channels), out_ptr(channels), side_ptr(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    out_ptr[c] = a.out[c].data();
    in_ptr[c] = in_place ? a.out[c].data() : a.in[c].data();
    side_ptr[c] = a.side[c].data();
  }
  clap_audio_buffer_t inputs[2]{};
  inputs[0].data32 = in_ptr.data();
  inputs[0].channel_count = static_cast<std::uint32_t>(channels);
  inputs[1].data32 = side_ptr.data();
  inputs[1].channel_count = rng() % 8 == 0 ? 0 : static_cast<std::uint32_t>(channels);
  clap_audio_buffer_t output{};
  output.data32 = out_ptr.data();
  output.channel_count = static_cast<std::uint32_t>(channels);
  EventList none;
  OutputEvents sink;
  sink.events.reserve(64);
  clap_process_t proc{};
  proc.steady_time = -1;
  proc.frames_count = frames;
  proc.audio_inputs = inputs;
  proc.audio_inputs_count = 2;
  proc.audio_outputs = &output;
  proc.audio_outputs_count = 1;
  proc.in_events = events ? events->get() : none.get();
  proc.out_events = sink.get();
  {
    AllocationCounter allocations;
    watched = true;
    EXPECT_EQ(p->process(p, &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    watched = false;
    stats.allocations += allocations.count();
  }
  ++stats.blocks;
  for (std::size_t c = 0; c < channels; ++c)
    for (std::uint32_t i = 0; i < frames; ++i)
      if (!a.bad[i] && !std::isfinite(a.out[c][i])) ++stats.non_finite;
}

// [audio-thread] A host's other calls on the audio thread, counted like process.
template <class F>
void audio_call(AudioStats& stats, F&& call) {
  AllocationCounter allocations;
  watched = true;
  call();
  watched = false;
  stats.allocations += allocations.count();
}

// [audio-thread] `blocks` random blocks, resets and start/stop processing.
void abuse_audio(const clap_plugin_t* p, std::uint64_t seed, std::uint32_t max_frames, std::size_t channels, int blocks,
                 double fs, AudioStats& stats) {
  std::mt19937_64 rng(seed);
  lock_record = {};
  Material material(rng);
  Audio a;
  audio_call(stats, [&] { EXPECT_TRUE(p->start_processing(p)); });
  for (int b = 0; b < blocks; ++b) {
    const std::uint32_t frames = pick_frames(rng, max_frames);
    fill(rng, material, a, frames, channels, fs);
    const EventList events = random_events(rng, frames);
    play(p, rng, a, frames, channels, stats, &events);
    switch (rng() % 40) {
      case 0: audio_call(stats, [&] { p->reset(p); }); break;
      case 1:
        audio_call(stats, [&] {
          p->stop_processing(p);
          EXPECT_TRUE(p->start_processing(p));
        });
        break;
      case 2: std::this_thread::sleep_for(std::chrono::microseconds(300)); break;  // the worker catches up
      default: break;
    }
  }
  audio_call(stats, [&] { p->stop_processing(p); });
  stats.locks = lock_record;
}

// A state with random values for everything, the alignment included (sections beyond four, and
// centres and qualities outside what a chain accepts).
std::string random_state(std::mt19937_64& rng) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  char fit[512];
  std::snprintf(fit, sizeof fit,
                R"({\"flip\":%s,\"count\":%u,\"sections\":[{\"fc\":%g,\"q\":%g},{\"fc\":%g,\"q\":%g},)"
                R"({\"fc\":%g,\"q\":%g},{\"fc\":%g,\"q\":%g}]})",
                rng() % 2 ? "true" : "false", static_cast<unsigned>(rng() % 7), 10.0 + 3e4 * u(rng),
                0.05 + 6.0 * u(rng), 10.0 + 3e4 * u(rng), 0.05 + 6.0 * u(rng), 10.0 + 3e4 * u(rng), 0.05 + 6.0 * u(rng),
                10.0 + 3e4 * u(rng), 0.05 + 6.0 * u(rng));
  char params[512];
  static const char* MODES[] = {"follow", "learn", "hold"};
  static const char* LISTENS[] = {"layer", "sum", "sum-dry"};
  std::snprintf(params, sizeof params,
                R"("bypass":{"bool":%s},"gate":{"f32":%g},"high":{"f32":%g},"listen":{"string":"%s"},)"
                R"("low":{"f32":%g},"mode":{"string":"%s"},"output":{"f32":%g},"response":{"f32":%g},)"
                R"("sections":{"i32":%d})",
                rng() % 4 ? "false" : "true", -90.0 + 70.0 * u(rng), 500.0 + 15000.0 * u(rng), LISTENS[rng() % 3],
                20.0 + 500.0 * u(rng), MODES[rng() % 3], -20.0 + 40.0 * u(rng), 0.1 + 6.0 * u(rng),
                static_cast<int>(rng() % 7));
  return framed(std::string(R"({"version":"0.4.0","params":{)") + params + R"(},"fields":{"editor":"{\"size\":[)" +
                std::to_string(rng() % 5000) + "," + std::to_string(rng() % 5000) + R"(]}","tessel-fit":")" + fit +
                "\"}}");
}

// [main-thread] A save or a load: an earlier save, a random state or the default one.
void abuse_state(const clap_plugin_t* p, std::mt19937_64& rng, std::vector<std::string>& saved) {
  if (rng() % 2 || saved.empty()) {
    saved.push_back(save(p));
    if (saved.size() > 8) saved.erase(saved.begin());
    return;
  }
  const std::string state = rng() % 2 ? saved[rng() % saved.size()] : random_state(rng);
  EXPECT_TRUE(load(p, state));
}

void judge(const AudioStats& stats, const char* what) {
  SCOPED_TRACE(what);
#if defined(__linux__)
  // A Windows DLL carries its own C++ runtime, so only on Linux does the program's allocator see it.
  EXPECT_EQ(stats.allocations, 0u) << "allocations on the audio thread";
#endif
  EXPECT_EQ(stats.non_finite, 0u) << "output samples not finite where the input was finite";
#if defined(TESSEL_ABUSE_WATCHES_LOCKS)
  EXPECT_LE(stats.locks.distinct, 1) << "the audio thread takes locks besides the plug-in lock";
  EXPECT_EQ(stats.locks.rwlocks, 0u) << "the audio thread takes a reader-writer lock";
  EXPECT_GT(stats.locks.locks, 0u) << "the lock watch sees nothing: the plug-in's calls do not reach it";
#endif
}

std::uint64_t plugin_lock_waits = 0, total_blocks = 0, state_calls = 0, inactive_loads = 0;
std::uint64_t offline_activations = 0, render_switches = 0, offline_loads = 0;

// [main-thread] The host's render mode, offline or real time.
void set_render(const clap_plugin_t* p, bool offline) {
  const auto* render = ext<clap_plugin_render_t>(p, CLAP_EXT_RENDER);
  ASSERT_NE(render, nullptr);
  EXPECT_TRUE(render->set(p, offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME));
}

// [main-thread, between process calls] Plays `in` (one channel, copied to all) through the plug-in in
// blocks of `block` frames with a silent sidechain; the first channel's output.
std::vector<float> play_through(const clap_plugin_t* p, const std::vector<float>& in, std::size_t channels,
                                std::uint32_t block, const EventList* first_events = nullptr) {
  std::vector<float> out;
  for (std::size_t at = 0; at < in.size(); at += block) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(block, in.size() - at));
    Block b;
    b.main_in.assign(channels, std::vector<float>(in.begin() + static_cast<std::ptrdiff_t>(at),
                                                  in.begin() + static_cast<std::ptrdiff_t>(at + n)));
    b.side.assign(channels, std::vector<float>(n, 0.0f));
    run_process(p, b, n, at == 0 ? first_events : nullptr);
    out.insert(out.end(), b.main_out[0].begin(), b.main_out[0].end());
  }
  return out;
}

// [main-thread, the audio thread stopped] Freezes the alignment (Hold, nothing pending any more),
// then checks that what the running instance saves is what it plays: an impulse through Listen
// Layer against the response of the saved fit.
void check_saved_fit_is_heard(const clap_plugin_t* p, float fs, std::size_t channels, std::uint32_t block) {
  ASSERT_TRUE(p->start_processing(p));
  EventList settle;
  for (clap_id id : PARAM_IDS) settle.mod(0, id, 0.0);  // modulation left by the abuse ends
  settle.param(0, MODE, 2);
  settle.param(0, LISTEN, 0);
  settle.param(0, BYPASS, 0);
  settle.param(0, OUTPUT, 0.5);
  // The worker hears of Hold with the first block; a fit it was accepting meanwhile arrives in the
  // fit queue and is crossfaded in (80 ms each, at most four waiting).
  const std::vector<float> silence(static_cast<std::size_t>(0.4f * fs), 0.0f);
  play_through(p, silence, channels, block, &settle);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  play_through(p, silence, channels, block);
  // A fit the worker was still accepting changes the slot; once two saves a stretch of audio apart
  // agree, any fit published later waits in the fit queue and is heard only after the impulse.
  std::string state = save(p);
  for (int i = 0; i < 20; ++i) {
    play_through(p, silence, channels, block);
    const std::string again = save(p);
    if (again == state) break;
    state = again;
  }
  const SavedFit fit = saved_fit(state);
  p->reset(p);  // the chain's state cleared: the impulse starts from rest
  std::vector<float> impulse(512, 0.0f);
  impulse[0] = 0.5f;
  const auto heard = play_through(p, impulse, channels, block);
  const auto expected = impulse_response(fit, fs, impulse.size());
  for (std::size_t i = 0; i < impulse.size(); ++i)
    ASSERT_NEAR(heard[i], expected[i], 1e-5)
        << "sample " << i << ": the alignment heard is not the one saved (flip " << fit.flip << ", count " << fit.count
        << ", first section " << fit.fc[0] << " Hz q " << fit.q[0] << ")";
  p->stop_processing(p);
}

// One round on one instance: three activations, each with its audio and its state traffic; the
// last one ends with the saved alignment checked against the one heard.
void round(const clap_plugin_t* p, std::uint64_t round_seed, bool threaded) {
  std::mt19937_64 rng(round_seed);
  const auto* config = ext<clap_plugin_audio_ports_config_t>(p, CLAP_EXT_AUDIO_PORTS_CONFIG);
  std::vector<std::string> saved;
  for (int activation = 0; activation < 3; ++activation) {
    const bool last = activation == 2;
    const std::uint32_t layout = static_cast<std::uint32_t>(rng() % 2);
    ASSERT_TRUE(config->select(p, layout));
    const std::size_t channels = layout == 0 ? 2 : 1;
    static const double RATES[] = {44100, 48000, 96000, 192000};
    const double rate = RATES[rng() % 4];
    static const std::uint32_t MAX_FRAMES[] = {1, 64, 512, 4096};
    // The last activation's check plays half a second twice; blocks of one frame would drag it out.
    const std::uint32_t max_frames = last ? MAX_FRAMES[1 + rng() % 3] : MAX_FRAMES[rng() % 4];
    SCOPED_TRACE(::testing::Message() << "activation " << activation << ": " << rate << " Hz, " << channels
                                      << " channels, at most " << max_frames << " frames");
    // Some activations render offline from the start; the mode stays set across activations
    // unless the host changes it.
    bool offline = rng() % 2;
    set_render(p, offline);
    offline_activations += offline;
    ASSERT_TRUE(p->activate(p, rate, 1, max_frames));
    const int blocks = 200 + static_cast<int>(rng() % 200);
    const std::uint64_t audio_seed = rng();
    AudioStats stats;
    // [main-thread] Now and then the host switches the render mode while the audio plays.
    const auto maybe_switch = [&] {
      if (rng() % 6 != 0) return;
      offline = !offline;
      set_render(p, offline);
      ++render_switches;
    };
    if (threaded) {
      std::atomic<bool> done{false};
      std::thread audio([&] {
        abuse_audio(p, audio_seed, max_frames, channels, blocks, rate, stats);
        done = true;
      });
      while (!done) {
        abuse_state(p, rng, saved);
        ++state_calls;
        offline_loads += offline;
        maybe_switch();
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
      }
      audio.join();
    } else {
      // The same traffic taking turns on one thread.
      for (int part = 0; part < 4; ++part) {
        abuse_audio(p, audio_seed + part, max_frames, channels, blocks / 4, rate, stats);
        abuse_state(p, rng, saved);
        ++state_calls;
        offline_loads += offline;
        maybe_switch();
      }
    }
    judge(stats, threaded ? "threaded" : "taking turns");
    plugin_lock_waits += stats.locks.waits;
    total_blocks += stats.blocks;
    if (last) check_saved_fit_is_heard(p, static_cast<float>(rate), channels, max_frames);
    if (last && rng() % 4 == 0) return;  // destroyed while active
    p->deactivate(p);
    if (rng() % 2 == 0) {
      // Loaded while inactive: the values wait for the next activation, and no analysis runs
      // meanwhile (a thread started now would have named itself within the pause).
      const std::string state = rng() % 2 && !saved.empty() ? saved[rng() % saved.size()] : random_state(rng);
      EXPECT_TRUE(load(p, state));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(count_threads_named("tessel-analysis"), 0) << "an analysis thread runs while inactive";
      ++inactive_loads;
    }
  }
}

// Whether the rounds from `start` are over: after `seconds` of a timed run, or after the rounds asked
// for.
bool rounds_done(std::chrono::steady_clock::time_point start, double seconds, std::uint64_t round) {
  if (options.seconds > 0)
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds;
  return round >= options.first_round + options.rounds;
}

// The seed and round of a failure, and the options that replay just that round.
std::string replay_message(std::uint64_t round) {
  return (::testing::Message() << "seed " << options.seed << ", round " << round << " (replay: --seed " << options.seed
                               << " --first-round " << round << " --rounds 1)")
      .GetString();
}

void run_rounds(bool threaded, const std::function<void(const clap_plugin_t*)>& prepare = nullptr,
                TestHost* own_host = nullptr) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  TestHost plain_host;
  TestHost& host = own_host ? *own_host : plain_host;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t rounds = 0;
  for (std::uint64_t r = options.first_round;; ++r, ++rounds) {
    if (rounds_done(start, options.seconds / (options.editor ? 3.0 : 2.0), r)) break;
    SCOPED_TRACE(replay_message(r));
    auto p = make_plugin(library(), host, ID);
    ASSERT_NE(p, nullptr);
#if defined(__linux__)
    if (r == options.first_round) {
      // The allocation watch sees the plug-in's own allocations (a save builds its document).
      static char sink[1 << 16];
      static std::size_t used = 0;
      clap_ostream_t out{nullptr, [](const clap_ostream_t*, const void*, std::uint64_t size) -> std::int64_t {
                           used = std::min<std::size_t>(sizeof sink, used + size);
                           return static_cast<std::int64_t>(size);
                         }};
      AllocationCounter allocations;
      ext<clap_plugin_state_t>(p.get(), CLAP_EXT_STATE)->save(p.get(), &out);
      ASSERT_GT(allocations.count(), 0u) << "the allocation watch does not see the plug-in's allocations";
    }
#endif
    if (prepare) prepare(p.get());
    round(p.get(), options.seed * 1000003u + r * 2 + (threaded ? 1 : 0), threaded);
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::printf(
      "%s: %llu rounds, %llu blocks, %llu saves and loads (%llu loads while inactive, %llu while rendering "
      "offline), %llu waits for the plug-in lock on the audio thread, %llu activations offline, %llu switches "
      "of the render mode, %llu clustered and %llu noise bursts, %llu bursts in a first block\n",
      threaded ? "threaded" : "taking turns", static_cast<unsigned long long>(rounds),
      static_cast<unsigned long long>(total_blocks), static_cast<unsigned long long>(state_calls),
      static_cast<unsigned long long>(inactive_loads), static_cast<unsigned long long>(offline_loads),
      static_cast<unsigned long long>(plugin_lock_waits), static_cast<unsigned long long>(offline_activations),
      static_cast<unsigned long long>(render_switches), static_cast<unsigned long long>(clustered_bursts),
      static_cast<unsigned long long>(noise_bursts), static_cast<unsigned long long>(first_block_bursts));
  total_blocks = state_calls = plugin_lock_waits = inactive_loads = 0;
  offline_activations = render_switches = offline_loads = clustered_bursts = noise_bursts = first_block_bursts = 0;
}

// ---------------------------------------------------------------- the editor's scale and size

// What a display can need: a host's scale from a quarter to eight, a window no larger than 8K.
constexpr double SCALE_MIN = 0.25, SCALE_MAX = 8.0;
constexpr std::uint32_t WINDOW_MAX_W = 7680, WINDOW_MAX_H = 4320;
// The range a loaded editor size is kept in.
constexpr std::uint32_t LOADED_MIN_W = 960, LOADED_MIN_H = 610, LOADED_MAX = 16384;

// A host scale: at and just beyond the bounds, far beyond them, not finite, or anything between.
double pick_scale(std::mt19937_64& rng) {
  static const double EDGES[] = {SCALE_MIN,
                                 SCALE_MAX,
                                 std::nextafter(SCALE_MIN, 0.0),
                                 std::nextafter(SCALE_MAX, 100.0),
                                 1.0,
                                 100.0,
                                 1e-3,
                                 0.0,
                                 -1.0,
                                 1e300,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::denorm_min()};
  if (rng() % 2) return EDGES[rng() % std::size(EDGES)];
  return std::uniform_real_distribution<double>(0.05, 12.0)(rng);
}

// A stored editor side: at and beyond the saved range and the largest window, or anything.
std::uint32_t pick_side(std::mt19937_64& rng) {
  static const std::uint32_t EDGES[] = {0,    1,     LOADED_MIN_H - 1, LOADED_MIN_W,   WINDOW_MAX_H, WINDOW_MAX_W,
                                        7681, 16383, LOADED_MAX,       LOADED_MAX + 1, 99999,        4294967295u};
  if (rng() % 2) return EDGES[rng() % std::size(EDGES)];
  return static_cast<std::uint32_t>(rng() % 40000);
}

// A saved stream of `p` with its editor size replaced by w × h.
std::string with_editor_size(const std::string& stream, std::uint32_t w, std::uint32_t h) {
  std::string doc = stream.substr(8);
  const std::string key = R"(\"size\":[)";
  const std::size_t at = doc.find(key);
  const std::size_t end = at == std::string::npos ? at : doc.find(']', at);
  EXPECT_NE(end, std::string::npos) << "no editor size in the saved state";
  if (end == std::string::npos) return stream;
  doc.replace(at + key.size(), end - at - key.size(), std::to_string(w) + "," + std::to_string(h));
  return framed(doc);
}

// The window's side for a stored side at a scale, computed here from the bounds alone.
std::uint32_t expected_side(std::uint32_t stored, double scale, std::uint32_t loaded_min, std::uint32_t window_max) {
  const double logical = std::clamp<double>(stored, loaded_min, LOADED_MAX);
  return static_cast<std::uint32_t>(std::min<double>(std::round(logical * static_cast<float>(scale)), window_max));
}

#if defined(_WIN32)
constexpr const char* GUI_API = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* GUI_API = CLAP_WINDOW_API_X11;
#endif

// The editor is offered only to a host that can drive it: on Linux, one with timers.
const clap_host_timer_support_t EDITOR_TIMERS{[](const clap_host_t*, uint32_t, clap_id* id) {
                                                *id = 3;
                                                return true;
                                              },
                                              [](const clap_host_t*, clap_id) { return true; }};

// [main-thread] One instance: stored sizes and host scales at and beyond the bounds, each gui
// session with its own scale. The size asked for is never larger than the largest window, and is
// the stored size times the scale where the scale was taken; with a parent window, some sessions
// open the window at that size and draw a frame.
void abuse_editor_bounds(const clap_plugin_t* p, std::mt19937_64& rng, const clap_window_t* parent) {
  const auto* gui = ext<clap_plugin_gui_t>(p, CLAP_EXT_GUI);
  ASSERT_NE(gui, nullptr);
  for (int session = 0; session < 6; ++session) {
    const std::uint32_t w = pick_side(rng), h = pick_side(rng);
    ASSERT_TRUE(load(p, with_editor_size(save(p), w, h))) << w << " x " << h;
    ASSERT_TRUE(gui->create(p, GUI_API, false));
    const double scale = pick_scale(rng);
    const bool ok = std::isfinite(scale) && scale >= SCALE_MIN && scale <= SCALE_MAX;
    EXPECT_EQ(gui->set_scale(p, scale), ok) << "scale " << scale;
    std::uint32_t gw = 0, gh = 0;
    ASSERT_TRUE(gui->get_size(p, &gw, &gh));
    EXPECT_LE(gw, WINDOW_MAX_W) << w << " x " << h << " at " << scale;
    EXPECT_LE(gh, WINDOW_MAX_H) << w << " x " << h << " at " << scale;
    if (ok) {
      EXPECT_EQ(gw, expected_side(w, scale, LOADED_MIN_W, WINDOW_MAX_W)) << w << " at " << scale;
      EXPECT_EQ(gh, expected_side(h, scale, LOADED_MIN_H, WINDOW_MAX_H)) << h << " at " << scale;
    }
    EXPECT_TRUE(gui->set_size(p, gw, gh));
    if (parent && rng() % 4 == 0) {
      EXPECT_TRUE(gui->set_parent(p, parent)) << gw << " x " << gh;
#if !defined(_WIN32)
      const auto* t = ext<clap_plugin_timer_support_t>(p, CLAP_EXT_TIMER_SUPPORT);
      t->on_timer(p, 3);
#endif
    }
    gui->destroy(p);
  }
}

void run_editor_bounds(const clap_window_t* parent = nullptr) {
  ASSERT_NE(library().entry(), nullptr) << library().error();
  TestHost host;
  host.extensions[CLAP_EXT_TIMER_SUPPORT] = &EDITOR_TIMERS;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t rounds = 0;
  for (std::uint64_t r = options.first_round;; ++r, ++rounds) {
    if (rounds_done(start, std::min(60.0, options.seconds / 20.0), r)) break;
    SCOPED_TRACE(replay_message(r));
    auto p = make_plugin(library(), host, ID);
    ASSERT_NE(p, nullptr);
    std::mt19937_64 rng(options.seed * 1000003u + r * 7 + 5);
    abuse_editor_bounds(p.get(), rng, parent);
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::printf("editor bounds: %llu rounds\n", static_cast<unsigned long long>(rounds));
}

}  // namespace

// The main thread saves and loads while the audio thread plays (ThreadSanitizer runs this part).
TEST(HostAbuse, StateTrafficWhileTheAudioThreadPlays) { run_rounds(true); }

// The same traffic taking turns on one thread.
TEST(HostAbuse, StateTrafficTakingTurnsWithAudio) { run_rounds(false); }

// Host scales and stored editor sizes at and beyond their bounds, over gui sessions. With --editor
// (Linux, on a display) some sessions open the window too.
TEST(HostAbuse, HostScalesAndEditorSizesAtTheBounds) {
#if defined(__linux__)
  if (options.editor) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no display";
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 700, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    clap_window_t w{};
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = window;
    run_editor_bounds(&w);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return;
  }
#endif
  run_editor_bounds();
}

#if defined(__linux__)
// An instance whose editor was opened in a window of the test's own and closed again, then abused.
// Needs a display (CI runs it under Xvfb with --editor).
TEST(HostAbuse, AfterTheEditorWasOpenedAndClosed) {
  if (!options.editor) GTEST_SKIP() << "run with --editor on a display";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no display";
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 700, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  // The editor is offered only to a host with timers and descriptors to watch.
  static clap_id timer_id = CLAP_INVALID_ID;
  static const clap_host_timer_support_t timers{[](const clap_host_t*, uint32_t, clap_id* id) {
                                                  *id = timer_id = 3;
                                                  return true;
                                                },
                                                [](const clap_host_t*, clap_id) { return true; }};
  static const clap_host_posix_fd_support_t fds{[](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
                                                [](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
                                                [](const clap_host_t*, int) { return true; }};
  TestHost host;
  host.extensions[CLAP_EXT_TIMER_SUPPORT] = &timers;
  host.extensions[CLAP_EXT_POSIX_FD_SUPPORT] = &fds;
  run_rounds(
      true,
      [&](const clap_plugin_t* p) {
        const auto* gui = ext<clap_plugin_gui_t>(p, CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_X11, false));
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window;
        ASSERT_TRUE(gui->set_parent(p, &w));
        const auto* t = ext<clap_plugin_timer_support_t>(p, CLAP_EXT_TIMER_SUPPORT);
        for (int frame = 0; frame < 5; ++frame) t->on_timer(p, timer_id);
        gui->destroy(p);
      },
      &host);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--seed") {
      const std::string v = value();
      options.seed = v == "random" ? std::random_device{}() * 4294967296ull + std::random_device{}() : std::stoull(v);
    } else if (a == "--rounds") {
      options.rounds = std::stoull(value());
    } else if (a == "--first-round") {
      options.first_round = std::stoull(value());
    } else if (a == "--seconds") {
      options.seconds = std::stod(value());
    } else if (a == "--plugin") {
      options.plugin = value();
    } else if (a == "--editor") {
      options.editor = true;
    } else {
      std::fprintf(stderr, "host_abuse_tests: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (options.seconds > 0)
    std::printf("host abuse: seed %llu, %g s in all\n", static_cast<unsigned long long>(options.seed), options.seconds);
  else
    std::printf("host abuse: seed %llu, rounds %llu to %llu per test\n", static_cast<unsigned long long>(options.seed),
                static_cast<unsigned long long>(options.first_round),
                static_cast<unsigned long long>(options.first_round + options.rounds - 1));
  std::fflush(stdout);
  return RUN_ALL_TESTS();
}
