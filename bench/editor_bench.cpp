// The editor's cost to the host's GUI thread, on Mesa's software OpenGL (llvmpipe, an EGL pbuffer
// without a display). CPU times are the calling thread's, the host's GUI thread: llvmpipe
// rasterises on threads of its own, so a frame's CPU time is its building and submission, while
// its real time with glFinish includes the rasteriser. Each idle-frame figure is also a ratio to
// the full frame with the rasteriser, measured in the same run.
#include <EGL/egl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/editor.h"
#include "editor/window/imgui_renderer.h"
#include "kit/font_data.h"
#include "kit/fonts.h"
#include "tools/egl_context.h"
#include "tools/render_editor.h"

// The function table the renderer loaded (its loader's own entry point).
extern "C" {
typedef void (*GlFinish)(void);
}

namespace {

constexpr int W = 1040, H = 650;

// The GUI's creation and its first frame, finished: what a later opening costs the GUI thread once
// the window and its GL context exist. The first opening at a scale bakes the font atlas (that cost
// is BM_FontAtlasBakedTable); it is made before the timed loop, so every iteration is an opening
// that shares the baked atlas and uploads it as one channel.
void BM_EditorGuiToFirstFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  const int w = static_cast<int>(W * scale), h = static_cast<int>(H * scale);
  tessel::tools::EglContext egl;
  std::string error;
  if (!egl.open(w, h, error)) return state.SkipWithError(error.c_str());
  tessel::kit::shared_font_atlas(scale);
  tessel::Editor editor(std::make_shared<tessel::PluginParams>(), nullptr, nullptr);
  tessel::tools::NoHost host;
  const auto finish = reinterpret_cast<GlFinish>(eglGetProcAddress("glFinish"));
  for (auto _ : state) {
    tessel::ImGuiRenderer gui;
    if (!gui.create(scale)) return state.SkipWithError("no renderer");
    gui.frame(w, h, 0.0, [&] { editor.draw_frame(host); });
    finish();
    state.PauseTiming();
    gui.destroy();
    state.ResumeTiming();
  }
}

// One idle frame of an open editor at 1040 x 650, finished with glFinish every time as the window's
// buffer swap would: unfinished frames pile up in llvmpipe's queue until the calling thread ends up
// rasterising them itself. BuildAndSubmit reports the calling thread's processor time, Rasterised
// the real time including llvmpipe's own threads.
void idle_frame(benchmark::State& state) {
  tessel::tools::EglContext egl;
  std::string error;
  if (!egl.open(W, H, error)) return state.SkipWithError(error.c_str());
  tessel::Editor editor(std::make_shared<tessel::PluginParams>(), nullptr, nullptr);
  tessel::tools::NoHost host;
  tessel::ImGuiRenderer gui;
  if (!gui.create(1.0f)) return state.SkipWithError("no renderer");
  const auto finish = reinterpret_cast<GlFinish>(eglGetProcAddress("glFinish"));
  double t = 0.0;
  for (int i = 0; i < 5; ++i) gui.frame(W, H, t += 0.015, [&] { editor.draw_frame(host); });
  finish();
  for (auto _ : state) {
    gui.frame(W, H, t += 0.015, [&] { editor.draw_frame(host); });
    finish();
  }
}

void BM_EditorIdleFrameBuildAndSubmit(benchmark::State& state) { idle_frame(state); }
void BM_EditorIdleFrameRasterised(benchmark::State& state) { idle_frame(state); }

// The whole opening as the offscreen renderer does it: EGL context, GUI, one frame read back.
void BM_EditorOpenToFirstFrame(benchmark::State& state) {
  tessel::Editor editor(std::make_shared<tessel::PluginParams>(), nullptr, nullptr);
  tessel::tools::RenderRequest r;
  r.scale = static_cast<float>(state.range(0));
  r.frames = 1;
  for (auto _ : state) {
    tessel::tools::Image image;
    std::string error;
    if (!tessel::tools::render_editor(editor, r, image, error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(image.rgba.data());
  }
}

// The font atlas an opening bakes, as the opening pays for it: a new context with its own atlas,
// the editor's table of faces and sizes baked and converted to the RGBA the renderer uploads, the
// context dropped again. Against the baseline of both faces at every size from 9 to 44 points that
// earlier openings baked.
void BM_FontAtlasBakedTable(benchmark::State& state) {
  for (auto _ : state) {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx);
    tessel::kit::install_fonts(ImGui::GetIO(), static_cast<float>(state.range(0)));
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    benchmark::DoNotOptimize(px);
    state.counters["pixels"] = static_cast<double>(w) * h;
    ImGui::DestroyContext(ctx);
  }
}

void BM_FontAtlasEverySizeBaseline(benchmark::State& state) {
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A,
                                   0x2070, 0x209C, 0x2122, 0x2122, 0x2190, 0x2193, 0x2202, 0x2202,
                                   0x2206, 0x2206, 0x2212, 0x2212, 0x221E, 0x221E, 0x2248, 0x2248,
                                   0x2260, 0x2260, 0x2264, 0x2265, 0xFFFD, 0xFFFD, 0};
  const float ppp = static_cast<float>(state.range(0));
  for (auto _ : state) {
    ImFontAtlas atlas;
    for (auto bytes : {tessel::kit::regular_font_bytes(), tessel::kit::medium_font_bytes()}) {
      for (float size : {9, 10, 11, 12, 13, 14, 16, 18, 22, 26, 44}) {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data), static_cast<int>(bytes.size), size * ppp,
                                   &cfg, ranges);
      }
    }
    ImFontConfig mono;
    mono.SizePixels = 13.0f * ppp;
    atlas.AddFontDefault(&mono);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsRGBA32(&px, &w, &h);
    benchmark::DoNotOptimize(px);
    state.counters["pixels"] = static_cast<double>(w) * h;
  }
}

}  // namespace

BENCHMARK(BM_FontAtlasBakedTable)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontAtlasEverySizeBaseline)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorGuiToFirstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpenToFirstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorIdleFrameBuildAndSubmit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorIdleFrameRasterised)->Unit(benchmark::kMicrosecond)->UseRealTime();
