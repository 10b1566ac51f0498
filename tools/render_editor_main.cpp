// render_editor: the editor rendered offscreen to a PNG file.
//   render_editor OUT.png [--size WxH] [--scale S] [--view main|advanced]
//                         [--demo | --layers MAIN.wav SIDE.wav] [--mode follow|learn|hold]
//                         [--hold-after SECONDS]
// Without --demo or --layers it shows a fresh instance. With them (Linux) it first runs the
// layers through the plug-in's own engine and analysis worker offline, as tessel_align does,
// and shows the last report, the held meters and the parameters as they stand. --mode sets the
// Mode for the run; --hold-after chooses HOLD that far into it, as a producer does after LEARN.
// It prints the picture's size and the status line it drew.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/param_table.h"
#include "panels/readouts.h"
#include "render_editor.h"
#include "shared/editor_size.h"
#ifdef TESSEL_RENDER_LAYERS
#include "demo_layers.h"
#include "offline_run.h"
#endif

namespace {

constexpr const char* USAGE =
    "usage: render_editor OUT.png [--size WxH] [--scale S] [--view main|advanced] [--demo | --layers MAIN.wav "
    "SIDE.wav] [--mode follow|learn|hold] [--hold-after SECONDS]\n";

int usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

int refuse(const char* what) {
  std::fprintf(stderr, "render_editor: %s\n", what);
  return 2;
}

// A side of --size: decimal digits only (no sign, no spaces), at most 9 of them.
bool parse_side(const char*& p, unsigned& side) {
  unsigned v = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 9) return false;
    v = v * 10 + static_cast<unsigned>(*p - '0');
  }
  side = v;
  return digits > 0;
}

bool parse_size(const char* text, unsigned& w, unsigned& h) {
  const char* p = text;
  if (!parse_side(p, w) || *p++ != 'x' || !parse_side(p, h)) return false;
  return *p == '\0';
}

// Whether `path` can be written, found by opening it for appending (which changes nothing in a file
// that exists); a file the check made is removed again.
bool output_writable(const char* path) {
  std::FILE* existing = std::fopen(path, "rb");
  if (existing) std::fclose(existing);
  std::FILE* f = std::fopen(path, "ab");
  if (!f) return false;
  std::fclose(f);
  if (!existing) std::remove(path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessel;
  // The picture's file comes first; an option there (--help) is not a file name.
  if (argc < 2 || argv[1][0] == '-') return usage();
  tools::RenderRequest r;
  bool demo = false;
  std::string main_path, side_path;
  int mode = -1;             // the fresh instance's unless given
  double hold_after = -1.0;  // seconds; never unless given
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
      if (!parse_size(argv[++i], w, h) || !w || !h) return refuse("--size takes WxH, two whole numbers above 0");
      // The editor never opens smaller; a picture below it shows nothing the editor draws.
      if (w < EDITOR_MIN_SIZE.width || h < EDITOR_MIN_SIZE.height) {
        std::fprintf(stderr, "render_editor: %u x %u is below the editor's smallest size, %u x %u\n", w, h,
                     EDITOR_MIN_SIZE.width, EDITOR_MIN_SIZE.height);
        return 2;
      }
      r.size = {w, h};
    } else if (a == "--scale" && has_value) {
      char* end = nullptr;
      const char* text = argv[++i];
      const double s = std::strtod(text, &end);
      if (end == text || *end != '\0' || !editor_scale_ok(s)) return refuse("--scale takes a number from 0.25 to 8");
      r.scale = static_cast<float>(s);
    } else if (a == "--view" && has_value) {
      const std::string v = argv[++i];
      if (v != "main" && v != "advanced") return usage();
      r.view = v == "advanced" ? kit::View::Advanced : kit::View::Main;
    } else if (a == "--mode" && has_value) {
      const std::string m = argv[++i];
      mode = m == "follow" ? 0 : m == "learn" ? 1 : m == "hold" ? 2 : -1;
      if (mode < 0) return usage();
    } else if (a == "--hold-after" && has_value) {
      char* end = nullptr;
      hold_after = std::strtod(argv[++i], &end);
      if (*end || !(hold_after >= 0.0) || !std::isfinite(hold_after)) return usage();
    } else {
      return usage();
    }
  }
  // The picture is the window the editor would open: no larger than an 8K display.
  if (const EditorSize px = Editor::scale_size(r.size, r.scale);
      px.width > MAX_WINDOW_PIXELS.width || px.height > MAX_WINDOW_PIXELS.height) {
    std::fprintf(stderr, "render_editor: %u x %u at scale %g is %u x %u pixels; the largest is %u x %u\n", r.size.width,
                 r.size.height, static_cast<double>(r.scale), px.width, px.height, MAX_WINDOW_PIXELS.width,
                 MAX_WINDOW_PIXELS.height);
    return 2;
  }
  // The picture's file is checked before anything is drawn, like every other argument: a file that
  // cannot be written is refused. One made only for the check goes again.
  if (!output_writable(argv[1])) {
    std::fprintf(stderr, "render_editor: cannot write %s\n", argv[1]);
    return 2;
  }
  auto params = std::make_shared<PluginParams>();
  if (mode >= 0) (*params)[P_MODE].set_plain(mode);
  Editor editor(params, nullptr, nullptr);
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
      // As tessel_align: layers too short for a measurement are refused, not drawn as silence.
      if (auto err = tools::too_short_to_measure(main_layer, side_layer); !err.empty()) {
        std::fprintf(stderr, "render_editor: %s\n", err.c_str());
        return 2;
      }
    }
    // The parameters as they stand (a fresh instance's) drive the run.
    const Settings s = settings_from(params->plain_values());
    tools::OfflineCallbacks callbacks;
    if (hold_after >= 0.0) {
      const auto hold_at = static_cast<std::size_t>(hold_after * main_layer.sample_rate);
      callbacks.before_block = [hold_at](std::size_t pos, Settings& settings) {
        if (pos >= hold_at) settings.mode = Mode::Hold;
      };
      (*params)[P_MODE].set_plain(static_cast<double>(Mode::Hold));  // where the run ends
    }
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
  // The status line of the state the picture was drawn from.
  const auto drawn_mode = static_cast<std::int32_t>(read_controls(*params)[P_MODE]);
  editor.edit_ui_state([&](EditorUiState& st) {
    std::printf("status: %s\n",
                status_line(st.last_report, drawn_mode, st.sidechain_seen, st.held_side_db).text.c_str());
  });
  return 0;
}
