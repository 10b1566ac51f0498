// Cost of the alignment chain alone per stereo frame: the scalar chain, one channel after the other,
// as it ran before the engine packed both channels together. The engine's benchmarks are stated
// against this one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/chain.h"
#include "core/stereo_chain.h"

namespace {

constexpr std::size_t FRAMES = 4096;

std::vector<float> signal(float freq) {
  std::vector<float> v(FRAMES);
  for (std::size_t i = 0; i < FRAMES; ++i) v[i] = 0.5f * std::sin(freq * static_cast<float>(i));
  return v;
}

void BM_ChainFourSections(benchmark::State& state) {
  const auto l = signal(0.01f), r = signal(0.013f);
  std::vector<float> ol(FRAMES), orr(FRAMES);
  tessel::Fit fit;
  fit.count = 4;
  fit.sections = {{{60, 0.7f}, {120, 1.5f}, {400, 0.5f}, {2000, 3}}};
  fit.flip = true;
  tessel::AlignmentChain chain;
  chain.build(fit, 48000);
  for (auto _ : state) {
    for (std::size_t i = 0; i < FRAMES; ++i) {
      ol[i] = chain.process(0, l[i]);
      orr[i] = chain.process(1, r[i]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * FRAMES));
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(FRAMES), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChainFourSections);

// The engine's two-lane chain on the same frames.
void BM_StereoChainFourSections(benchmark::State& state) {
  const auto l = signal(0.01f), r = signal(0.013f);
  std::vector<float> ol(FRAMES), orr(FRAMES);
  tessel::Fit fit;
  fit.count = 4;
  fit.sections = {{{60, 0.7f}, {120, 1.5f}, {400, 0.5f}, {2000, 3}}};
  fit.flip = true;
  tessel::StereoChain chain;
  chain.build(fit, 48000);
  for (auto _ : state) {
    for (std::size_t i = 0; i < FRAMES; ++i) chain.process(l[i], r[i], ol[i], orr[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * FRAMES));
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(FRAMES), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StereoChainFourSections);

}  // namespace
