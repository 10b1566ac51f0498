// How long state loads can keep the audio thread waiting. An activated instance processes a bass
// line and its cancelling sidechain (FOLLOW, so its worker keeps measuring and fitting) in calls of
// 256 frames, paced at several times real time, while the main thread loads a saved state 120
// times, 0 to 100 ms apart (up to about a second of audio, so some loads find the worker in a fit
// search); each load re-initializes the instance (a new engine, the old worker stopped and joined,
// a new one started). Counters, wall-clock time per process call:
//   quiet_max_us  the longest call over 2 s without loads: the baseline, the machine's own noise;
//   storm_max_us  the longest call during the loads;
//   storm_ratio   storm_max_us / quiet_max_us;
//   load_ms       the mean time one load takes on the main thread;
//   pace          seconds of audio processed per second.
// Three runs each; on a busy machine a preempted thread can stretch any one call, so the median of
// the three is the figure to quote.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "instance/plugin_instance.h"
#include "state/plugin_state.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t CALL = 256;

// A 55 Hz sawtooth bass, and the same through a 250 Hz allpass with its polarity flipped.
struct Layers {
  std::vector<float> main, side;
};

Layers cancelling_layers(float fs, std::size_t frames) {
  Layers l;
  l.main.resize(frames);
  l.side.resize(frames);
  tessel::Fit lag;
  lag.count = 1;
  lag.sections[0] = {250.0f, 0.7f};
  lag.flip = true;
  tessel::AlignmentChain chain;
  chain.build(lag, fs);
  double phase = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    phase += 55.0 / fs;
    if (phase >= 1) phase -= 1;
    l.main[i] = static_cast<float>(0.3 * (2 * phase - 1));
    l.side[i] = chain.process(0, l.main[i]);
  }
  return l;
}

// The host's audio thread: process calls back to back with a pause between them, noting the
// longest call.
class AudioThread {
 public:
  AudioThread(tessel::PluginInstance& inst, const Layers& layers, float fs)
      : pause_(std::chrono::duration<double>(CALL / fs / 10.0)), thread_([this, &inst, &layers] {
          std::vector<float> l(CALL), r(CALL);
          float* main[2] = {l.data(), r.data()};
          for (std::size_t at = 0; !stop_.load(std::memory_order_relaxed); at += CALL) {
            if (at + CALL > layers.main.size()) at = 0;
            std::copy_n(layers.main.begin() + static_cast<std::ptrdiff_t>(at), CALL, l.begin());
            std::copy_n(layers.main.begin() + static_cast<std::ptrdiff_t>(at), CALL, r.begin());
            const float* side[2] = {layers.side.data() + at, layers.side.data() + at};
            const auto t0 = Clock::now();
            inst.process(tessel::AudioBuffers{main, 2, side, 2, CALL, CALL});
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
            if (ns > longest_.load(std::memory_order_relaxed)) longest_.store(ns, std::memory_order_relaxed);
            frames_.fetch_add(CALL, std::memory_order_relaxed);
            std::this_thread::sleep_for(pause_);
          }
        }) {}
  ~AudioThread() {
    stop_ = true;
    thread_.join();
  }
  // The longest call since the last take, in microseconds.
  double take_longest_us() { return static_cast<double>(longest_.exchange(0)) / 1000.0; }
  std::uint64_t frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  std::chrono::duration<double> pause_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> longest_{0};
  std::atomic<std::uint64_t> frames_{0};
  std::thread thread_;
};

void BM_ProcessWaitDuringLoadStorm(benchmark::State& state) {
  const auto fs = static_cast<float>(state.range(0));
  const Layers layers = cancelling_layers(fs, static_cast<std::size_t>(4 * fs));
  const std::string document =
      tessel::save_state_document(tessel::PluginParams{}, tessel::EditorState{}, tessel::AlignmentSlot{});
  std::mt19937 rng(10);
  std::uniform_int_distribution<int> gap_us(0, 100000);
  for (auto _ : state) {
    tessel::PluginInstance inst;
    if (!inst.initialize(fs)) {
      state.SkipWithError("activation failed");
      return;
    }
    const auto start = Clock::now();
    AudioThread audio(inst, layers, fs);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double quiet = audio.take_longest_us();
    constexpr int LOADS = 120;
    double load_seconds = 0;
    for (int i = 0; i < LOADS; ++i) {
      const auto t0 = Clock::now();
      if (!tessel::load_state_document(*inst.params(), *inst.editor_state(), *inst.alignment(), document) ||
          !inst.reinitialize_after_load()) {
        state.SkipWithError("load failed");
        return;
      }
      load_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
      std::this_thread::sleep_for(std::chrono::microseconds(gap_us(rng)));
    }
    const double storm = audio.take_longest_us();
    state.counters["quiet_max_us"] = quiet;
    state.counters["storm_max_us"] = storm;
    state.counters["storm_ratio"] = storm / quiet;
    state.counters["load_ms"] = load_seconds / LOADS * 1000.0;
    state.counters["pace"] =
        static_cast<double>(audio.frames()) / fs / std::chrono::duration<double>(Clock::now() - start).count();
  }
}
BENCHMARK(BM_ProcessWaitDuringLoadStorm)
    ->Arg(48000)
    ->Arg(192000)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
