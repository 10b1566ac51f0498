// Cost of the block processor per stereo frame at 48 kHz with four sections, while Idle and while
// a crossfade runs; compare with BM_ChainFourSections, the chain alone. Each iteration is 3840 frames, one
// whole change of alignment (40 ms warming + 40 ms fading), so the crossfade case has both chains
// running on every frame and pays one chain build per iteration. Listen Sum with a stereo
// sidechain, meters published every 1600 frames; the blocks sent to the worker are taken out of the
// queue inside the timed loop, so their 2 KB copies are counted twice rather than skipped. The engine
// processes in place, so each iteration first copies the same input back into the buffers (a
// memcpy of 30 KB, counted: well under 1 % of the iteration).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine.h"

namespace {

constexpr std::size_t FRAMES = 3840;
constexpr float FS = 48000.0f;

std::vector<float> signal(float freq, float amplitude) {
  std::vector<float> v(FRAMES);
  for (std::size_t i = 0; i < FRAMES; ++i) v[i] = amplitude * std::sin(freq * static_cast<float>(i));
  return v;
}

tessel::Fit four_sections(bool flip) {
  tessel::Fit fit;
  fit.count = 4;
  fit.sections = {{{60, 0.7f}, {120, 1.5f}, {400, 0.5f}, {2000, 3}}};
  fit.flip = flip;
  return fit;
}

void per_frame(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * FRAMES));
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(FRAMES), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_engine(benchmark::State& state, bool crossfade) {
  auto engine = tessel::Engine::build(FS, 2).engine;
  engine->install_fit(four_sections(true));
  tessel::Settings settings;
  settings.listen = tessel::Listen::Sum;
  engine->apply_settings(settings);
  const auto in_l = signal(0.01f, 0.5f), in_r = signal(0.013f, 0.5f);
  auto l = in_l, r = in_r;
  const auto sl = signal(0.011f, 0.5f), sr = signal(0.017f, 0.5f);
  float* main[2] = {l.data(), r.data()};
  const float* side[2] = {sl.data(), sr.data()};
  const tessel::AudioBuffers io{main, 2, side, 2, FRAMES, FRAMES};
  tessel::MeterState meter;
  tessel::MeterQueue meters(tessel::METER_QUEUE_CAPACITY);
  auto& channels = *engine->analysis_channels();
  tessel::AudioBlock block;
  bool flip = false;
  for (auto _ : state) {
    if (crossfade) {
      channels.fits.push(four_sections(flip));
      flip = !flip;
    }
    std::copy(in_l.begin(), in_l.end(), l.begin());
    std::copy(in_r.begin(), in_r.end(), r.begin());
    engine->process(settings, io, meter, meters);
    while (channels.blocks.pop(block)) {
    }
    benchmark::ClobberMemory();
  }
  if (crossfade && engine->crossfade() != tessel::Crossfade::Idle) state.SkipWithError("crossfade out of step");
  per_frame(state);
}

void BM_EngineIdleFourSections(benchmark::State& state) { run_engine(state, false); }
BENCHMARK(BM_EngineIdleFourSections);

void BM_EngineCrossfadeFourSections(benchmark::State& state) { run_engine(state, true); }
BENCHMARK(BM_EngineCrossfadeFourSections);

}  // namespace
