// The editor's cost to the host's GUI thread, on Mesa's software OpenGL (llvmpipe, EGL without a
// display): an opening up to its first frame (context, fonts baked and uploaded, one frame read
// back), against the same opening with ten more frames, whose difference is the cost of an idle
// frame at 1040 x 650 (with the rasteriser, which a GPU would take off the thread).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "render_editor.h"

namespace {

void render(benchmark::State& state, int frames) {
  tessel::Editor editor(std::make_shared<tessel::PluginParams>(), nullptr);
  tessel::tools::RenderRequest r;
  r.scale = static_cast<float>(state.range(0));
  r.frames = frames;
  for (auto _ : state) {
    tessel::tools::Image image;
    std::string error;
    if (!tessel::tools::render_editor(editor, r, image, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(image.rgba.data());
  }
}

void BM_EditorOpenToFirstFrame(benchmark::State& state) { render(state, 1); }
void BM_EditorOpenAndElevenFrames(benchmark::State& state) { render(state, 11); }

}  // namespace

BENCHMARK(BM_EditorOpenToFirstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorOpenAndElevenFrames)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
