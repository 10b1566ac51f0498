// The editor's frame without a window: held meters, gestures, the resize corner, and the
// editor's parameter events on their way to the host.
#include "editor/editor_frame.h"

#include <clap/events.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "clap/clap_gui.h"
#include "clap/clap_params.h"
#include "common/ui/tests/support/headless_gui.h"
#include "core/param_table.h"
#include "editor/editor.h"
#include "editor/window/editor_dpi.h"
#include "editor_feed_fixture.h"
#include "test_host.h"

using namespace tessel;
using tessel::testing::HeadlessGui;
using tessel::testing::QueuedFeed;

namespace {

// Checks the editor's frame logic, its CLAP parameter events and its size rules without opening a
// real window. Tests of the free functions pass plain state in and read it back; the frame
// fixtures run whole frames on a headless ImGui context, where a pointer move or press counts only
// once the next frame runs. Parameter edits go to an EditorHost: this recorder turns them into
// text lines whose order can be compared, while the glue tests queue them as CLAP events that
// reach the parameters only when send_editor_events hands them over.
struct Recorder final : EditorHost {
  std::vector<std::string> log;
  void begin(std::size_t p) override { log.push_back(std::string("begin ") + PARAM_DEFS[p].id); }
  void set(std::size_t p, double v) override {
    char buf[64];
    std::snprintf(buf, sizeof buf, "set %s %g", PARAM_DEFS[p].id, v);
    log.emplace_back(buf);
  }
  void end(std::size_t p) override { log.push_back(std::string("end ") + PARAM_DEFS[p].id); }
  // Refuses without logging, so an empty log speaks only of parameter gestures, not of resize
  // requests.
  bool request_resize(std::uint32_t, std::uint32_t) override { return false; }
};

MeterSnapshot meter(float main_db, float side_db, std::uint64_t skipped = 0, bool seen = false) {
  MeterSnapshot m;
  m.main_level_db = main_db;
  m.side_level_db = side_db;
  m.skipped_blocks = skipped;
  m.sidechain_seen = seen;
  return m;
}

// held = max(level, held − 3) for each record in arrival order.
TEST(HeldLevels, FallThreeDecibelsPerRecord) {
  struct Case {
    float held;
    std::vector<float> records;
    std::vector<float> after;
  };
  for (const Case& c : {Case{-10, {-20, -40}, {-13, -16}}, Case{-20, {-40}, {-23}},
                        Case{-30, {-12, -12.5f}, {-12, -12.5f}}, Case{-120, {-120}, {-120}}}) {
    EditorUiState s;
    s.held_main_db = c.held;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      apply_meter(meter(c.records[i], -120), s);
      EXPECT_EQ(s.held_main_db, c.after[i]) << c.held << " record " << i;
    }
  }
  EditorUiState s;
  // The block count is replaced, not summed: 3 then 5 reads 5. The sidechain flag follows the
  // newest record too and does not stick once it has been true.
  apply_meter(meter(-20, -50, 3, true), s);
  EXPECT_EQ(s.skipped_blocks, 3u);
  EXPECT_TRUE(s.sidechain_seen);
  apply_meter(meter(-40, -80, 5, false), s);
  EXPECT_EQ(s.skipped_blocks, 5u);
  EXPECT_FALSE(s.sidechain_seen);

  // Two records in one frame lower the levels twice; a frame without records leaves them.
  QueuedFeed feed;
  feed.meters = {meter(-20, -50), meter(-40, -80)};
  EditorUiState t;
  t.held_main_db = -10.0f;
  t.held_side_db = -40.0f;
  // The main level goes −10, −13, −16 and the side level −40, −43, −46, because both records are
  // quieter than the fall.
  drain_feed(feed, t);
  EXPECT_EQ(t.held_main_db, -16.0f);
  EXPECT_EQ(t.held_side_db, -46.0f);
  // The first drain emptied the feed, so this one must leave the levels alone; the fall is tied to
  // records, not to frames.
  drain_feed(feed, t);
  EXPECT_EQ(t.held_main_db, -16.0f);

  // NaN compares false with everything, so the order of the comparison decides which side
  // survives. One NaN must not stick in a held level, and the side level, starting at −120, still
  // falls by 3.
  EditorUiState n;
  n.held_main_db = NAN;
  apply_meter(meter(-30, NAN), n);
  EXPECT_EQ(n.held_main_db, -30.0f) << "a NaN held level takes the record";
  EXPECT_EQ(n.held_side_db, -123.0f) << "a NaN record leaves held − 3";
}

TEST(Reports, TheLastOneIsKept) {
  QueuedFeed feed;
  AnalysisReport a, b;
  a.recovered_db = 1.0f;
  b.recovered_db = 2.0f;
  feed.reports = {a, b};
  EditorUiState s;
  // Before a report arrives the state already holds usable defaults, which the frame can draw.
  EXPECT_EQ(s.last_report.status, AnalysisStatus::Listening);
  EXPECT_EQ(s.last_report.band_low_hz, 60.0f);
  drain_feed(feed, s);
  EXPECT_EQ(s.last_report.recovered_db, 2.0f);
}

TEST(Controls, ReadFromTheParameters) {
  PluginParams p;
  // The result is a snapshot: later changes to the parameters show only after another
  // read_controls, hence the repeated calls below.
  ControlValues v = read_controls(p);
  EXPECT_EQ(v.step(P_SECTIONS), 4);
  EXPECT_EQ(v[P_RESPONSE], 1.5f);
  EXPECT_EQ(v[P_LOW], 60.0f);
  EXPECT_EQ(v.step(P_MODE), 0);
  p[P_MODE].set_plain(2);
  p[P_LISTEN].set_plain(1);
  p[P_SECTIONS].set_plain(1);
  p[P_BYPASS].set_plain(1);
  v = read_controls(p);
  EXPECT_EQ(v.step(P_MODE), 2);
  EXPECT_EQ(v.step(P_LISTEN), 1);
  EXPECT_EQ(v.step(P_SECTIONS), 1);
  EXPECT_TRUE(v.on(P_BYPASS));
  // The knobs show what the host set, never its modulation.
  p[P_OUTPUT].set_plain(3.0);
  // Modulation is kept apart from the plain value. If it leaked into the controls, a knob would
  // move by itself and the difference could be taken for an edit by the user.
  p[P_OUTPUT].set_modulation(0.25);
  p[P_MODE].set_modulation(-1.0);
  v = read_controls(p);
  EXPECT_EQ(v[P_OUTPUT], 3.0f);
  EXPECT_EQ(v.step(P_MODE), 2);
}

// send_gestures compares the edited values with the current ones. A difference opens the gesture
// if needed and sends a set; gesture_open remembers it between frames, so a drag of several steps
// yields one begin and one end.
TEST(Gestures, ContinuousStayOpenWhileHeldAndEndOnRelease) {
  EditorUiState s;
  Recorder r;
  ControlValues c;
  ControlValues e = c;
  e[P_LOW] = 70.0f;
  send_gestures(true, e, c, s, r);  // drag, first step
  // Copying the value back plays the host's part. Without it the next call would still see 70 as a
  // change and send it again.
  c[P_LOW] = 70.0f;                 // the host took it
  e = c;
  send_gestures(true, e, c, s, r);  // held, no movement: nothing
  e[P_LOW] = 80.0f;
  send_gestures(true, e, c, s, r);
  c[P_LOW] = 80.0f;
  e = c;
  // Nothing differs in this frame, so the end comes from the release alone, with no extra set.
  send_gestures(false, e, c, s, r);  // released
  EXPECT_EQ(r.log, (std::vector<std::string>{"begin low", "set low 70", "set low 80", "end low"}));
  EXPECT_FALSE(s.gesture_open[P_LOW]);
}

TEST(Gestures, ChangeWithoutAButtonIsACompleteGesture) {
  EditorUiState s;
  Recorder r;
  ControlValues c;
  ControlValues e = c;
  e[P_OUTPUT] = -3.5f;
  // NaN is unequal even to itself. Gate is logged before output although it is assigned after it:
  // the order is that of the parameters, not of the edits.
  e[P_GATE] = NAN;  // NaN counts as a change
  send_gestures(false, e, c, s, r);
  EXPECT_EQ(r.log, (std::vector<std::string>{"begin gate", "set gate nan", "end gate", "begin output",
                                             "set output -3.5", "end output"}));
}

// A discrete control sends begin, set and end within one call, so no gesture is left open for a
// later release. The assignments below are deliberately out of order, while the log follows the
// parameter order.
TEST(Gestures, DiscreteInOneFrameInTheirOrder) {
  EditorUiState s;
  Recorder r;
  ControlValues c;
  ControlValues e = c;
  e[P_SECTIONS] = 2;
  e[P_LISTEN] = 2;
  e[P_MODE] = 1;
  e[P_BYPASS] = 1;
  send_gestures(true, e, c, s, r);  // a held button changes nothing for discrete controls
  EXPECT_EQ(r.log, (std::vector<std::string>{"begin mode", "set mode 1", "end mode", "begin sections", "set sections 2",
                                             "end sections", "begin listen", "set listen 2", "end listen",
                                             "begin bypass", "set bypass 1", "end bypass"}));
}

TEST(ResizeCorner, SizeFromThePointer) {
  struct Case {
    ImVec2 pointer;
    EditorSize size;
  };
  // Each axis is the pointer plus 6, rounded, then raised to the minimum of 960 x 610. So 700.5
  // gives 706.5 and rounds to 707, 900.49 gives 906.49 and rounds to 906, and the axes are limited
  // separately: {2000, 5} becomes 2006 x 610.
  for (const Case& c : {Case{{1200.4f, 700.5f}, {1206, 707}}, Case{{10.0f, 10.0f}, {960, 610}},
                        Case{{2000.0f, 5.0f}, {2006, 610}}, Case{{-500.0f, 900.49f}, {960, 906}}}) {
    const EditorSize s = corner_size(c.pointer);
    EXPECT_EQ(s.width, c.size.width) << c.pointer.x;
    EXPECT_EQ(s.height, c.size.height) << c.pointer.y;
  }
}

// The whole frame on a headless context, as the window runs it.
struct FrameFixture : ::testing::Test {
  HeadlessGui gui{ImVec2(1040, 650)};
  PluginParams params;
  QueuedFeed feed;
  EditorUiState state;
  Recorder gestures;
  // Overwritten by each frame, so a test sees only what the latest frame asked for; empty means no
  // resize.
  std::optional<EditorSize> asked;
  void frame() {
    const ImVec2 pointer = gui.io().MousePos;  // as the window saw it, before ImGui rounds it
    gui.raw_frame([&] { asked = run_frame(params, feed, state, gestures, pointer); });
  }
};

TEST_F(FrameFixture, CornerDragAsksForTheSizeAndNeverBelowTheMinimum) {
  // The centre of the corner: 1040 − 6 and 650 − 6. The frame before the press lets ImGui register
  // the hover, which the press then acts on.
  gui.move(ImVec2(1034, 644));
  frame();
  gui.press();
  frame();
  gui.move(ImVec2(1200.4f, 700.5f));
  frame();
  ASSERT_TRUE(asked);
  EXPECT_EQ(*asked, (EditorSize{1206, 707}));
  // 106 x 56 would follow from the pointer, so both axes stop at the minimum.
  gui.move(ImVec2(100, 50));
  frame();
  ASSERT_TRUE(asked);
  EXPECT_EQ(*asked, (EditorSize{960, 610}));
  gui.release();
  frame();
  EXPECT_FALSE(asked);
  EXPECT_TRUE(gestures.log.empty());
}

// A held button alone must not turn the host's own change into an edit. Otherwise the editor would
// echo automation back as a gesture and fight the host for the parameter.
TEST_F(FrameFixture, AutomationWhileAButtonIsHeldSendsNothing) {
  gui.move(ImVec2(500, 500));
  frame();
  gui.press();
  frame();
  EXPECT_TRUE(state.pointer_down);
  params[P_LOW].set_plain(123.0);  // automation from the host
  frame();
  params[P_OUTPUT].set_plain(4.0);
  frame();
  gui.release();
  frame();
  EXPECT_FALSE(state.pointer_down);
  EXPECT_TRUE(gestures.log.empty());
}

TEST_F(FrameFixture, FirstFrameShowsTheDefaultHintAndDrainsTheQueues) {
  // Leftover text that the frame has to replace, since the pointer rests on no control.
  state.help_text = "something else";
  feed.meters = {meter(-20, -30), meter(-40, -35)};
  AnalysisReport r;
  r.offset_ms = 1.25f;
  feed.reports = {AnalysisReport{}, r};
  frame();
  EXPECT_EQ(state.help_text, DEFAULT_HELP);
  EXPECT_EQ(state.last_report.offset_ms, 1.25f);
  EXPECT_EQ(state.held_main_db, -23.0f);  // from −120: −20, then max(−40, −23)
  // The side level rises to −30, then the second record gives max(−35, −33) = −33.
  EXPECT_EQ(state.held_side_db, -33.0f);
}

// The glue's outgoing events as the host receives them from flush or process.
struct GlueFixture : ::testing::Test {
  tessel::testing::TestHost host;
  int flushes = 0;
  clap_host_params_t host_params{};
  std::shared_ptr<PluginParams> params = std::make_shared<PluginParams>();
  HostExtensions extensions{host.host()};
  ParamEventQueue events{PARAM_EVENT_QUEUE_CAPACITY};
  std::unique_ptr<ClapGuiExtension> glue;
  void SetUp() override {
    // CLAP wants a plain function pointer, so the lambda cannot capture; it finds the fixture
    // through host_data and the test host's user pointer.
    host_params.request_flush = [](const clap_host_t* h) {
      ++static_cast<GlueFixture*>(static_cast<tessel::testing::TestHost*>(h->host_data)->user)->flushes;
    };
    host.user = this;
    // The extension must be registered before look_up, which is when the glue's host extensions
    // are found.
    host.extensions[CLAP_EXT_PARAMS] = &host_params;
    extensions.look_up();
    glue = std::make_unique<ClapGuiExtension>(extensions, params, nullptr, nullptr, events);
  }
};

TEST_F(GlueFixture, EventsReachTheHostInOrderAndValuesApplyWhenHandedOver) {
  glue->begin(P_LOW);
  glue->set(P_LOW, 120.0);
  glue->end(P_LOW);
  glue->begin(P_MODE);
  glue->set(P_MODE, 2.0);
  glue->end(P_MODE);
  // One request per event, begins and ends included.
  EXPECT_EQ(flushes, 6);
  EXPECT_EQ((*params)[P_LOW].plain(), 60.0) << "unchanged until handed to the host";

  tessel::testing::OutputEvents out;
  send_editor_events(events, out.get(), *params);
  ASSERT_EQ(out.events.size(), 6u);
  const std::uint16_t types[6] = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END,
                                  CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END};
  const clap_id ids[6] = {clap_param_id("low"),  clap_param_id("low"),  clap_param_id("low"),
                          clap_param_id("mode"), clap_param_id("mode"), clap_param_id("mode")};
  for (std::size_t i = 0; i < 6; ++i) {
    // Each event is stored as raw bytes starting with the common header, whose type decides which
    // struct the bytes may be read as.
    const auto* h = reinterpret_cast<const clap_event_header_t*>(out.events[i].data());
    EXPECT_EQ(h->type, types[i]);
    EXPECT_EQ(h->time, 0u);
    EXPECT_EQ(h->space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(h->flags & CLAP_EVENT_IS_LIVE, CLAP_EVENT_IS_LIVE);
    if (h->type == CLAP_EVENT_PARAM_VALUE) {
      const auto* v = reinterpret_cast<const clap_event_param_value_t*>(h);
      EXPECT_EQ(v->param_id, ids[i]);
      // In CLAP, −1 in these four fields is the wildcard: the value applies to the whole
      // parameter, not to one note, port, channel or key.
      EXPECT_EQ(v->note_id, -1);
      EXPECT_EQ(v->port_index, -1);
      EXPECT_EQ(v->channel, -1);
      EXPECT_EQ(v->key, -1);
      EXPECT_EQ(v->cookie, nullptr);
    } else {
      EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture_t*>(h)->param_id, ids[i]);
    }
  }
  const auto* low = reinterpret_cast<const clap_event_param_value_t*>(out.events[1].data());
  EXPECT_DOUBLE_EQ(low->value, to_normalized(PARAM_DEFS[P_LOW], 120.0)) << "normalized for floats";
  const auto* mode = reinterpret_cast<const clap_event_param_value_t*>(out.events[4].data());
  EXPECT_EQ(mode->value, 2.0) << "the index for stepped parameters";
  // Low travels normalized and is converted back, so it gets a tolerance; the stepped mode travels
  // as its index and compares exactly.
  EXPECT_NEAR((*params)[P_LOW].plain(), 120.0, 1e-9);
  EXPECT_EQ((*params)[P_MODE].plain(), 2.0);

  // Sending empties the queue, so a second call must not deliver the same gestures twice.
  tessel::testing::OutputEvents again;
  send_editor_events(events, again.get(), *params);
  EXPECT_TRUE(again.events.empty());
}

// The events that did not fit are the new ones: those queued first reach the host, in order.
TEST_F(GlueFixture, AFullQueueDropsTheNewEventsAndStillAsksForAFlush) {
  // Each index gets its own value, 0.1 apart, so a sent value tells which event it was. Had the
  // oldest been overwritten, the first one sent would be value(10) = −68 instead of −69.
  const auto value = [](std::size_t i) { return -69.0 + 0.1 * static_cast<double>(i); };
  for (std::size_t i = 0; i < PARAM_EVENT_QUEUE_CAPACITY + 10; ++i) glue->set(P_GATE, value(i));
  EXPECT_EQ(flushes, static_cast<int>(PARAM_EVENT_QUEUE_CAPACITY + 10));
  tessel::testing::OutputEvents out;
  send_editor_events(events, out.get(), *params);
  ASSERT_EQ(out.events.size(), PARAM_EVENT_QUEUE_CAPACITY);
  const auto sent = [&](std::size_t i) {
    return from_host(PARAM_DEFS[P_GATE],
                     reinterpret_cast<const clap_event_param_value_t*>(out.events[i].data())->value);
  };
  EXPECT_NEAR(sent(0), value(0), 1e-9);
  EXPECT_NEAR(sent(PARAM_EVENT_QUEUE_CAPACITY - 1), value(PARAM_EVENT_QUEUE_CAPACITY - 1), 1e-9);
  // The parameter ends at the last event that fitted; the ten dropped values do not reach it.
  EXPECT_NEAR((*params)[P_GATE].plain(), value(PARAM_EVENT_QUEUE_CAPACITY - 1), 1e-9);
}

TEST(EditorObject, SizeAndScaleRules) {
  auto params = std::make_shared<PluginParams>();
  Editor editor(params, nullptr, nullptr);
  EXPECT_EQ(editor.scaled_size(), (EditorSize{1040, 650}));
  EXPECT_TRUE(editor.set_scale(2.0));
  EXPECT_EQ(editor.scaled_size(), (EditorSize{2080, 1300}));
  EXPECT_TRUE(editor.set_scale(1.25));
  EXPECT_EQ(editor.scaled_size(), (EditorSize{1300, 813})) << "812.5 rounds away from zero";
  EXPECT_FALSE(editor.set_scale(0.0));
  EXPECT_FALSE(editor.set_scale(NAN));
  EXPECT_EQ(editor.scale(), 1.25f);
  // Doubling 4000000000 exceeds the 32-bit range, so the width stops at the largest value instead
  // of wrapping round to a small one.
  EXPECT_EQ(Editor::scale_size({4000000000u, 1}, 2.0f), (EditorSize{4294967295u, 2})) << "saturated";
}

// The host's scale is taken from a quarter to eight; the window is never larger than an 8K
// display, whatever size is stored.
TEST(EditorObject, ScaleAndWindowBounds) {
  const std::pair<double, bool> scales[] = {{0.25, true},      {8.0, true},        {1.0, true},      {0.2499, false},
                                            {8.001, false},    {100.0, false},     {0.0, false},     {-1.0, false},
                                            {INFINITY, false}, {-INFINITY, false}, {NAN, false},     {1e300, false},
                                            {3.0, true},       {1e-300, false},    {4.0000001, true}};
  for (const auto& [scale, ok] : scales) {
    Editor editor(std::make_shared<PluginParams>(), nullptr, nullptr);
    // A starting scale that differs from every scale listed above, so a refusal can be told from
    // an accepted value.
    ASSERT_TRUE(editor.set_scale(1.5));
    EXPECT_EQ(editor.set_scale(scale), ok) << scale;
    // The cast is evaluated only for accepted scales; 1e300 does not fit in a float.
    EXPECT_EQ(editor.scale(), ok ? static_cast<float>(scale) : 1.5f) << "a refused scale leaves the old: " << scale;
  }
  struct Case {
    EditorSize stored;
    double scale;
    EditorSize window;
  };
  // The limit applies after scaling and to each axis alone: 1040 x 650 at 8 is 8320 x 5200 and is
  // cut to 7680 x 4320, while 7681 x 100 loses only one pixel of width. At 0.25, 610 becomes 152.5
  // and rounds to 153.
  for (const Case& c : {Case{{16384, 16384}, 1.0, {7680, 4320}}, Case{{1040, 650}, 8.0, {7680, 4320}},
                        Case{{960, 540}, 8.0, {7680, 4320}}, Case{{960, 610}, 0.25, {240, 153}},
                        Case{{7680, 4320}, 1.0, {7680, 4320}}, Case{{7681, 100}, 1.0, {7680, 100}}}) {
    auto state = std::make_shared<EditorState>();
    state->set_size(c.stored);
    Editor editor(std::make_shared<PluginParams>(), state, nullptr);
    ASSERT_TRUE(editor.set_scale(c.scale));
    EXPECT_EQ(editor.scaled_size(), c.window) << c.stored.width << " x " << c.stored.height << " at " << c.scale;
    EXPECT_EQ(state->size(), c.stored) << "the stored size stays as it was";
  }
}

// The editor's own frame as the window runs it: the corner drag's size waits in the editor, and
// the shared state only mirrors it.
struct EditorFrameFixture : ::testing::Test {
  HeadlessGui gui{ImVec2(1040, 650)};
  std::shared_ptr<PluginParams> params = std::make_shared<PluginParams>();
  std::shared_ptr<EditorState> state = std::make_shared<EditorState>();
  Editor editor{params, state, nullptr};
  Recorder gestures;
  // At scale 1, points and pixels agree, so the pointer positions and expected sizes below can be
  // compared directly.
  EditorFrameFixture() { editor.set_scale(1.0); }
  void frame() {
    const ImVec2 pointer = gui.io().MousePos;
    gui.raw_frame([&] { editor.draw_frame(gestures, pointer); });
  }
  void press_at(ImVec2 p) {
    gui.move(p);
    frame();
    gui.press();
    frame();
    // A second frame with the button held and the pointer still, where a drag that ignored
    // movement would already ask for a size.
    frame();
  }
};

// A press on the corner asks for nothing until the pointer moves: the corner is 12 points wide
// and its centre is 6 points inside the window's edge.
TEST_F(EditorFrameFixture, APressOnTheCornerWithoutMovingChangesNothing) {
  // Taken as a drag, most of these points would change the size: (1029, 639) would give 1035 x
  // 645. Only (1034, 644), the exact centre, would leave it at 1040 x 650.
  for (const ImVec2 p : {ImVec2(1035, 645), ImVec2(1039.5f, 649.5f), ImVec2(1029, 639), ImVec2(1034, 644)}) {
    press_at(p);
    EXPECT_EQ(editor.scaled_size(), (EditorSize{1040, 650})) << p.x << ", " << p.y;
    // A pending width of 0 means that no size is being asked for.
    EXPECT_EQ(state->pending_size().width, 0u) << p.x << ", " << p.y;
    gui.release();
    frame();
  }
  // Once the pointer moves the drag asks, and the shared state mirrors it.
  press_at(ImVec2(1035, 645));
  gui.move(ImVec2(1200.4f, 700.5f));
  frame();
  EXPECT_EQ(editor.scaled_size(), (EditorSize{1206, 707})) << "the pending size first";
  EXPECT_EQ(state->pending_size(), (EditorSize{1206, 707}));
  EXPECT_EQ(state->size(), (EditorSize{1040, 650})) << "not stored before the host agrees";
  gui.release();
  frame();
}

// A drag is bounded by the largest window; a move that leaves the size as stored asks nothing.
TEST_F(EditorFrameFixture, ADragAsksNoMoreThanTheLargestWindowAndNothingUnchanged) {
  press_at(ImVec2(1034, 644));
  gui.move(ImVec2(20000, 9000));
  frame();
  EXPECT_EQ(state->pending_size(), MAX_WINDOW_PIXELS);
  // Rounds back to 1040 x 650, the stored size, so the request from the previous move is withdrawn
  // as well.
  gui.move(ImVec2(1034.2f, 644.3f));
  frame();
  EXPECT_EQ(state->pending_size().width, 0u) << "the stored size is not asked for";
  gui.release();
  frame();
  ASSERT_TRUE(editor.set_scale(4.0));
  press_at(ImVec2(1034, 644));
  gui.move(ImVec2(5000, 5000));
  frame();
  // Pending sizes are in unscaled points, so the pixel limit is divided by the scale: 7680 / 4 and
  // 4320 / 4.
  EXPECT_EQ(state->pending_size(), (EditorSize{1920, 1080})) << "7680 x 4320 at scale 4";
  gui.release();
  frame();
}

// Without a scale from the host, the screen's DPI sets it, in quarters, never below 1.
TEST(EditorObject, ScaleForDpi) {
  // The scale is dpi / 96 to the nearest quarter: 163 gives about 1.70 and so 1.75. A DPI of 1000
  // stops at 4, but an infinite one counts as unusable and gives 1, as do zero, negative values
  // and NaN.
  const std::pair<double, float> cases[] = {{96, 1.0f},  {100, 1.0f},  {120, 1.25f},    {144, 1.5f},  {168, 1.75f},
                                            {192, 2.0f}, {163, 1.75f}, {72, 1.0f},      {1000, 4.0f}, {0, 1.0f},
                                            {-96, 1.0f}, {NAN, 1.0f},  {INFINITY, 1.0f}};
  for (const auto& [dpi, scale] : cases) EXPECT_EQ(scale_for_dpi(dpi), scale) << dpi;
}

}  // namespace
