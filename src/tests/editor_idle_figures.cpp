// Measures what an open editor costs its host: frames drawn per second and the process's
// processor time, for a stretch with the editor idle (no audio, no input, the pointer elsewhere),
// one with audio playing (meter records at the audio thread's rate, a report every 0.25 s) and
// one idle again with the pointer resting over the sum level plot, its tooltip shown.
// A figure for the README, not a test: its numbers depend on the machine and its load.
//   editor_idle_figures [SECONDS]   (on a display; under Wine for the Windows build)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "editor/editor.h"
#include "editor_feed_fixture.h"
#include "embed_host.h"
#include "panels/sum_level_display.h"
#include "ui/tests/panel_fixture.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

using namespace tessel;
using namespace tessel::testing;

namespace {

double process_cpu_seconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
#else
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  HostWindow window(1100, 700);
  if (!window.ok()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  PanelFixture layout;
  const ImVec2 plot = plot_point(layout, SUM_LEVEL_HELP);
  if (plot.y < 0.0f) {
    std::fprintf(stderr, "no sum level plot in the layout\n");
    return 1;
  }
  auto params = std::make_shared<PluginParams>();
  auto feed = std::make_shared<QueuedFeed>();
  Editor editor(params, std::make_shared<EditorState>(), feed);
  QuietHost host;
  if (!editor.open(window.native(), host)) {
    std::fprintf(stderr, "the editor did not open\n");
    return 1;
  }
#if defined(_WIN32)
  // The pointer elsewhere, off the editor (Wine starts it in the screen's middle).
  SetCursorPos(1500, 900);
#endif
  using Clock = std::chrono::steady_clock;
  // The host's timer every 15 ms for `span` seconds; `playing` feeds what audio would.
  const auto run = [&](double span, bool playing) {
    const auto start = Clock::now();
    auto next = start;
    double next_meter = 0.0, next_report = 0.0;
    while (true) {
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      if (t >= span) break;
      if (playing) {
        for (; next_meter <= t; next_meter += 1.0 / 30.0) {
          MeterSnapshot m;
          m.main_level_db = static_cast<float>(-18.0 + 6.0 * std::sin(next_meter * 3.0));
          m.side_level_db = static_cast<float>(-21.0 + 6.0 * std::cos(next_meter * 2.0));
          m.sidechain_seen = true;
          feed->meters.push_back(m);
        }
        for (; next_report <= t; next_report += 0.25) {
          AnalysisReport r;
          r.offset_ms = static_cast<float>(0.5 + 0.1 * std::sin(next_report));
          feed->reports.push_back(r);
        }
      }
      window.keys_received();  // pumps the window's messages on Windows
      editor.on_fd();
      editor.on_timer();
      next += std::chrono::milliseconds(15);
      std::this_thread::sleep_until(next);
    }
  };
  run(2.0, false);  // the first frames and the fonts
  const auto measure = [&](const char* what, bool playing) {
    const std::uint64_t frames = editor.window()->frames_drawn();
    const double cpu = process_cpu_seconds();
    const auto start = Clock::now();
    run(seconds, playing);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s: %.1f frames/s, process %.1f %% of one core over %.1f s\n", what,
                static_cast<double>(editor.window()->frames_drawn() - frames) / wall,
                100.0 * (process_cpu_seconds() - cpu) / wall, wall);
  };
  measure("idle", false);
  measure("audio playing", true);
  // The pointer comes to rest over the plot; its tooltip opens after the hover delay.
  window.mouse(window.child(), 1, static_cast<int>(plot.x), static_cast<int>(plot.y));
  run(2.0, false);
  measure("idle, pointer resting over the sum level plot", false);
  editor.close();
  return 0;
}
