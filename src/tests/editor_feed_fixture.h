// What the editor's display tests feed it in place of the audio thread and the worker, a host that
// takes every gesture quietly, and where the editor's plots are in the layout drawn headless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/editor_feed.h"
#include "editor/editor_host.h"
#include "imgui.h"
#include "ui/tests/panel_fixture.h"

namespace tessel::testing {

// Meter records and reports queued by the test, taken by the editor's frames in order.
struct QueuedFeed final : EditorFeed {
  std::vector<MeterSnapshot> meters;
  std::vector<AnalysisReport> reports;
  bool pop_meter(MeterSnapshot& m) override {
    if (meters.empty()) return false;
    m = meters.front();
    meters.erase(meters.begin());
    return true;
  }
  bool pop_report(AnalysisReport& r) override {
    if (reports.empty()) return false;
    r = reports.front();
    reports.erase(reports.begin());
    return true;
  }
};

// A host that takes gestures and agrees to every size.
struct QuietHost final : EditorHost {
  void begin(std::size_t) override {}
  void set(std::size_t, double) override {}
  void end(std::size_t) override {}
  bool request_resize(std::uint32_t, std::uint32_t) override { return true; }
};

// [main-thread] A point inside the plot whose hover shows `help`, in the middle column of the layout
// at its default size: the pointer resting there shows the plot's tooltip. y is negative when no
// such plot was found.
inline ImVec2 plot_point(PanelFixture& layout, const char* help) {
  float first = -1.0f, last = -1.0f;
  for (float y = 0.0f; y < 650.0f; y += 5.0f) {
    layout.hover(ImVec2(600.0f, y));
    if (layout.state.help_text != help) continue;
    if (first < 0.0f) first = y;
    last = y;
  }
  layout.hover(ImVec2(-1.0f, -1.0f));
  return ImVec2(600.0f, first < 0.0f ? -1.0f : (first + last) * 0.5f);
}

}  // namespace tessel::testing
