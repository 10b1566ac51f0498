// What building one whole editor frame costs the host's GUI thread, apart from any GL: the
// editor's frame routine (drain, read, every panel, gestures) on an ImGui context without a
// renderer, in both views, with a report in which every readout, band and phase point is drawn.
// Counter budget_%: processor time per frame as a share of the 15 ms frame period.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "busy_report.h"
#include "common/ui/tests/support/headless_gui.h"
#include "editor/editor.h"
#include "tools/render_editor.h"

namespace {

constexpr double FRAME_PERIOD_S = 0.015;

// The plots' busy report with readouts that draw every line: four sections, a flip, the spread.
tessel::AnalysisReport full_report() {
  tessel::AnalysisReport r = tessel::bench::busy_report();
  r.fit.count = 4;
  r.fit.flip = true;
  r.cancellation_cost_db = 6.9f;
  r.recovered_db = 6.9f;
  r.delay_spread_ms = 0.52f;
  r.offset_confidence = 0.9f;
  r.frames = 400;
  r.status = tessel::AnalysisStatus::Measuring;
  return r;
}

void BM_EditorFrameBuildOnly(benchmark::State& state) {
  tessel::testing::HeadlessGui gui(ImVec2(1040, 650));
  tessel::Editor editor(std::make_shared<tessel::PluginParams>(), nullptr, nullptr);
  editor.edit_ui_state([&](tessel::EditorUiState& s) {
    s.last_report = full_report();
    s.view = state.range(0) ? tessel::kit::View::Advanced : tessel::kit::View::Main;
    s.sidechain_seen = true;
    s.held_main_db = -24.5f;
    s.held_side_db = -24.5f;
  });
  tessel::tools::NoHost host;
  const std::clock_t start = std::clock();
  for (auto _ : state) gui.frame([&] { editor.draw_frame(host); });
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  state.counters["budget_%"] = 100.0 * seconds / (static_cast<double>(state.iterations()) * FRAME_PERIOD_S);
  // What the renderer then hands the GL each frame.
  if (const ImDrawData* d = ImGui::GetDrawData()) {
    state.counters["vertices"] = d->TotalVtxCount;
    state.counters["indices"] = d->TotalIdxCount;
  }
}
// 0: Main view, 1: Advanced view.
BENCHMARK(BM_EditorFrameBuildOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
