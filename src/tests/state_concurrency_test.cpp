// Saving and loading state while other threads use the same instance. Run under ThreadSanitizer
// (label concurrency) these also prove the threads are properly ordered.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/analysis_worker.h"
#include "core/tests/support/test_signals.h"
#include "instance/plugin_instance.h"
#include "state/plugin_state.h"
#include "state/state_document.h"
#include "state_fixtures.h"

using namespace tessel;

namespace {

// Two alignments that differ in every field, so any mixture of them is told apart.
Fit fit_a() {
  Fit f;
  f.count = 1;
  f.flip = false;
  f.sections = {Section{100.0f, 0.5f}, Section{200.0f, 0.6f}, Section{300.0f, 0.7f}, Section{400.0f, 0.8f}};
  return f;
}

Fit fit_b() {
  Fit f;
  f.count = 4;
  f.flip = true;
  f.sections = {Section{1100.0f, 1.5f}, Section{1200.0f, 1.6f}, Section{1300.0f, 1.7f}, Section{1400.0f, 1.8f}};
  return f;
}

// Stands in for the analysis worker: publishes A and B in turn until stopped.
class Publisher {
 public:
  explicit Publisher(AlignmentSlot& slot)
      : thread_([this, &slot] {
          for (std::uint64_t i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
            slot.write(i % 2 ? fit_b() : fit_a());
            published_.fetch_add(1, std::memory_order_relaxed);
          }
        }) {}
  ~Publisher() {
    stop_ = true;
    thread_.join();
  }
  std::uint64_t published() const { return published_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> published_{0};
  std::thread thread_;
};

}  // namespace

TEST(StateConcurrency, SaveWhileTheWorkerPublishesNeverTearsTheFit) {
  PluginParams params;
  EditorState editor;
  AlignmentSlot alignment;
  alignment.write(fit_a());
  Publisher publisher(alignment);
  int seen_a = 0, seen_b = 0;
  for (int i = 0; i < 2000 || seen_a == 0 || seen_b == 0; ++i) {
    const auto saved = read_state_document(save_state_document(params, editor, alignment));
    ASSERT_TRUE(saved && saved->fit);
    const Fit f = *saved->fit;
    ASSERT_TRUE(f == fit_a() || f == fit_b()) << write_fit_document(f);
    (f == fit_a() ? seen_a : seen_b)++;
    ASSERT_LT(i, 1000000) << "the publisher never got to run";
  }
  EXPECT_GT(publisher.published(), 0u);
}

// Loads re-initialize the running instance while the audio thread processes and the worker
// publishes; every fit that ends up in the slot is one whole fit.
TEST(StateConcurrency, LoadWhileProcessingAndPublishing) {
  PluginInstance inst;
  ASSERT_TRUE(inst.initialize(48000.0f));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> left(256, 0.25f), right(256, -0.25f), side(256, 0.5f);
    float* main[2] = {left.data(), right.data()};
    const float* sc[2] = {side.data(), side.data()};
    AudioBuffers io;
    io.main = main;
    io.main_channels = 2;
    io.side = sc;
    io.side_channels = 2;
    io.side_frames = 256;
    io.frames = 256;
    while (!stop.load(std::memory_order_relaxed)) {
      inst.process(io);
      inst.reset();
    }
  });
  const std::string loaded = tessel::testing::default_with(
      {{R"("count\":0)", R"("count\":2)"}, {R"("mode":{"string":"follow"})", R"("mode":{"string":"hold"})"}});
  {
    Publisher publisher(*inst.alignment());
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(load_state_document(*inst.params(), *inst.editor_state(), *inst.alignment(), loaded));
      ASSERT_TRUE(inst.reinitialize_after_load());
      Fit loaded_fit;
      loaded_fit.count = 2;
      const Fit f = inst.alignment()->read();
      ASSERT_TRUE(f == fit_a() || f == fit_b() || f == loaded_fit);
    }
  }
  stop = true;
  audio.join();
}

namespace {

// Feeds frames [from, from + count) of both layers through process, as the audio thread would, and
// with `catch_up` lets the worker take every block before the next 32 are sent, so none is skipped.
void play(PluginInstance& inst, const std::vector<float>& main, const std::vector<float>& side, std::size_t from,
          std::size_t count, bool catch_up = true) {
  constexpr std::size_t PIECE = 32 * BLOCK_FRAMES;
  for (std::size_t at = from; at < from + count; at += PIECE) {
    const std::size_t n = std::min(PIECE, from + count - at);
    std::vector<float> left(main.begin() + at, main.begin() + at + n), right = left;
    float* m[2] = {left.data(), right.data()};
    const float* s[2] = {side.data() + at, side.data() + at};
    inst.process(AudioBuffers{m, 2, s, 2, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n)});
    if (catch_up) {
      ASSERT_TRUE(wait_until_caught_up(*inst.engine()->analysis_channels(), std::chrono::seconds(20)));
    }
  }
}

}  // namespace

// A state load timed against a fit the running worker is accepting: whatever the old worker does
// after the load, the restored alignment is both the one saved and the one heard, and in HOLD it
// stays so; nothing the old worker reported is left for the editor. The layers cancel (the
// sidechain is the main layer through a 250 Hz section, inverted), so the worker's first fit
// attempt, at the 94th block, is accepted; the load comes from 0 to 14 ms after that block was
// sent: before the worker wakes to it (it naps up to 5 ms), while the fit search runs (about
// 5 ms), and after the fit was accepted.
TEST(StateConcurrency, LoadTimedAgainstAnAcceptedFitKeepsSavedAndHeardTheSame) {
  const float fs = 48000.0f;
  Fit lag;
  lag.count = 1;
  lag.sections[0] = {250.0f, 0.7f};
  std::vector<float> main = tessel::testing::sawtooth(55.0f, fs, 160 * 256);
  const std::vector<float> side = tessel::testing::inverted(tessel::testing::through_chain(main, lag, fs));
  Fit restored;
  restored.count = 2;  // the document's sections: 1000 Hz, q 0.7
  const std::string document = tessel::testing::default_with(
      {{R"("count\":0)", R"("count\":2)"}, {R"("mode":{"string":"follow"})", R"("mode":{"string":"hold"})"}});
  {
    // Without a load, the 94th block brings the worker's first fit.
    PluginInstance inst;
    ASSERT_TRUE(inst.initialize(fs));
    play(inst, main, side, 0, 94 * 256);
    ASSERT_TRUE(inst.alignment()->read().flip);
  }
  for (int round = 0; round < 29; ++round) {
    SCOPED_TRACE(round);
    PluginInstance inst;
    ASSERT_TRUE(inst.initialize(fs));
    play(inst, main, side, 0, 93 * 256);
    play(inst, main, side, 93 * 256, 256, false);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * round));
    ASSERT_TRUE(load_state_document(*inst.params(), *inst.editor_state(), *inst.alignment(), document));
    ASSERT_TRUE(inst.reinitialize_after_load());
    EXPECT_EQ(inst.alignment()->read(), restored);
    EXPECT_EQ(inst.engine()->current_chain().fit(), sanitise(restored, fs));
    EXPECT_FALSE(inst.report_queue()->pop());

    // HOLD: more audio and analyses change neither, and the reports show the restored alignment.
    play(inst, main, side, 94 * 256, 66 * 256);
    play(inst, main, side, 0, 256, false);
    EXPECT_EQ(inst.alignment()->read(), restored);
    EXPECT_EQ(inst.engine()->current_chain().fit(), sanitise(restored, fs));
    EXPECT_EQ(inst.engine()->crossfade(), Crossfade::Idle);
    int reports = 0;
    for (AnalysisReport r; inst.report_queue()->pop(r); ++reports) EXPECT_EQ(r.fit, sanitise(restored, fs));
    EXPECT_GT(reports, 0);
  }
}
