// render_editor: the editor rendered offscreen to a PNG file.
//   render_editor OUT.png [--size WxH] [--scale S] [--view main|advanced]
//                         [--demo | --layers MAIN.wav SIDE.wav]
// Without --demo or --layers it shows a fresh instance. With them (Linux) it first runs the
// layers through the plug-in's own engine and analysis worker offline, as tessel_align does,
// and shows the last report, the held meters and the parameters as they stand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "render_editor.h"
#ifdef TESSEL_RENDER_LAYERS
#include "demo_layers.h"
#include "offline_run.h"
#endif

namespace {

constexpr const char* USAGE =
    "usage: render_editor OUT.png [--size WxH] [--scale S] [--view main|advanced] [--demo | --layers MAIN.wav "
    "SIDE.wav]\n";

int usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessel;
  if (argc < 2) return usage();
  tools::RenderRequest r;
  bool demo = false;
  std::string main_path, side_path;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--demo") {
      demo = true;
    } else if (a == "--layers" && i + 2 < argc) {
      main_path = argv[++i];
      side_path = argv[++i];
    } else if (a == "--size" && has_value) {
      unsigned w = 0, h = 0;
      if (std::sscanf(argv[++i], "%ux%u", &w, &h) != 2 || !w || !h) return usage();
      r.size = {w, h};
    } else if (a == "--scale" && has_value) {
      r.scale = std::strtof(argv[++i], nullptr);
      if (!(r.scale > 0.0f)) return usage();
    } else if (a == "--view" && has_value) {
      const std::string v = argv[++i];
      if (v != "main" && v != "advanced") return usage();
      r.view = v == "advanced" ? kit::View::Advanced : kit::View::Main;
    } else {
      return usage();
    }
  }
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr);
  if (demo || !main_path.empty()) {
#ifdef TESSEL_RENDER_LAYERS
    tools::AudioFile main_layer, side_layer;
    if (demo) {
      auto d = tools::make_demo_layers(48000.0, 12.0);
      main_layer = std::move(d.main);
      side_layer = std::move(d.side);
    } else {
      for (auto [path, file] : {std::pair{&main_path, &main_layer}, std::pair{&side_path, &side_layer}})
        if (auto err = tools::read_wav(*path, *file); !err.empty()) {
          std::fprintf(stderr, "render_editor: %s\n", err.c_str());
          return 1;
        }
    }
    // The parameters as they stand (a fresh instance's) drive the run.
    const Settings s = params->plain_settings();
    tools::OfflineCallbacks callbacks;
    callbacks.on_meter = [&](const MeterSnapshot& m) {
      editor.edit_ui_state([&](EditorUiState& st) { apply_meter(m, st); });
    };
    tools::OfflineResult run;
    if (auto err = tools::run_offline(main_layer, side_layer, s, callbacks, run); !err.empty()) {
      std::fprintf(stderr, "render_editor: %s\n", err.c_str());
      return 1;
    }
    editor.edit_ui_state([&](EditorUiState& st) { st.last_report = run.last_report; });
#else
    std::fputs("render_editor: --demo and --layers need the Linux build\n", stderr);
    return 2;
#endif
  }
  tools::Image image;
  std::string error;
  if (!tools::render_editor(editor, r, image, error)) {
    std::fprintf(stderr, "render_editor: %s\n", error.c_str());
    return 1;
  }
  if (!tools::write_png(argv[1], image)) {
    std::fprintf(stderr, "render_editor: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d x %d\n", argv[1], image.width, image.height);
  return 0;
}
