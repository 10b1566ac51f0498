// What drawing the two plots costs the editor per frame: building their draw lists on a headless
// ImGui context (no GL), as a share of the 15 ms frame period (counter budget_%), beside the same
// frame with nothing in its window. The report is the worst case: every phase point and every
// band valid, no phase wraps (3 × 95 segments) and every band loose (hatching and its word).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "busy_report.h"
#include "common/ui/tests/support/headless_gui.h"
#include "panels/phase_display.h"
#include "panels/sum_level_display.h"

namespace {

constexpr double FRAME_PERIOD_S = 0.015;

// Runs `body` once per iteration and reports the processor time per iteration as a percentage of
// the frame period (processor time, so other load on the machine does not count).
template <typename Body>
void run_frames(benchmark::State& state, Body body) {
  const std::clock_t start = std::clock();
  for (auto _ : state) body();
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  state.counters["budget_%"] = 100.0 * seconds / (static_cast<double>(state.iterations()) * FRAME_PERIOD_S);
}

// A frame of the editor's size with only the test window: what every frame costs anyway.
void BM_PlotsFrameBaseline(benchmark::State& state) {
  tessel::testing::HeadlessGui gui;
  run_frames(state, [&] { gui.frame([] {}); });
}
BENCHMARK(BM_PlotsFrameBaseline)->Unit(benchmark::kMicrosecond);

// The Advanced view's plots card: sum level display 190 points tall over the phase display.
void BM_PlotsAdvanced(benchmark::State& state) {
  tessel::testing::HeadlessGui gui;
  const tessel::AnalysisReport report = tessel::bench::busy_report();
  std::string help;
  run_frames(state, [&] {
    gui.frame([&] {
      tessel::sum_level_display(report, 190.0f, help);
      tessel::phase_display(report, 124.0f);
    });
  });
}
BENCHMARK(BM_PlotsAdvanced)->Unit(benchmark::kMicrosecond);

// The Main view's plots card: the sum level display alone, 318 points tall.
void BM_PlotsMain(benchmark::State& state) {
  tessel::testing::HeadlessGui gui;
  const tessel::AnalysisReport report = tessel::bench::busy_report();
  std::string help;
  run_frames(state, [&] { gui.frame([&] { tessel::sum_level_display(report, 318.0f, help); }); });
}
BENCHMARK(BM_PlotsMain)->Unit(benchmark::kMicrosecond);

}  // namespace
