// The built Tessel.clap leaves no handle behind in its host (Windows, under Wine): not per
// instance, not per activation, not per editor session, not per load and unload of the library.
#include "handle_count.h"

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "test_host.h"

using namespace tessel::testing;

namespace {

constexpr int CYCLES = 8;

const clap_plugin_t* create(const PluginLibrary& lib, TestHost& host) {
  const auto* f = lib.factory();
  const clap_plugin_t* p = f->create_plugin(f, host.host(), "io.quib.keelhouse.tessel");
  if (p) p->init(p);
  return p;
}

// Each cycle of `body` after the first `warm_up` (which may set up what lives as long as the
// process or the library) adds no handle of any type.
template <class F>
void expect_no_growth(const char* what, F&& body, int warm_up = 1) {
  for (int i = 0; i < warm_up; ++i) body();
  const HandleCounts before = handles_by_type();
  ASSERT_FALSE(before.empty()) << "the process's handles cannot be listed";
  for (int i = 0; i < CYCLES; ++i) body();
  EXPECT_EQ(grown(before, handles_by_type()), "") << what << ", " << CYCLES << " times";
}

TEST(Handles, NoneGrowOverInstancesAndActivations) {
  PluginLibrary lib(TESSEL_CLAP_PATH);
  ASSERT_NE(lib.entry(), nullptr) << lib.error();
  TestHost host;
  expect_no_growth("create, activate, process, deactivate, destroy", [&] {
    const clap_plugin_t* p = create(lib, host);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->activate(p, 48000.0, 32, 512));
    ASSERT_TRUE(p->start_processing(p));
    Block block;
    block.main_in = noise(2, 512, 1, 0.5f);
    block.main_out.assign(2, std::vector<float>(512));
    block.side = noise(2, 512, 2, 0.5f);
    run_process(p, block, 512);
    p->stop_processing(p);
    p->deactivate(p);
    p->destroy(p);
  });
  const clap_plugin_t* p = create(lib, host);
  ASSERT_NE(p, nullptr);
  expect_no_growth("activate and deactivate one instance", [&] {
    ASSERT_TRUE(p->activate(p, 48000.0, 32, 512));
    p->deactivate(p);
  });
  p->destroy(p);
}

// Each cycle loads the library afresh (nothing else in this program holds it) and unloads it.
TEST(Handles, NoneGrowOverLoadsOfTheLibrary) {
  TestHost host;
  expect_no_growth("load, activate, deactivate, unload the library", [&] {
    PluginLibrary lib(TESSEL_CLAP_PATH);
    ASSERT_NE(lib.entry(), nullptr) << lib.error();
    const clap_plugin_t* p = create(lib, host);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->activate(p, 48000.0, 32, 512));
    p->deactivate(p);
    p->destroy(p);
  });
}

// What a host's main thread may do with an instance before the library is unloaded. Each runs
// runtime code on the host's own thread (a thread the plug-in's runtime did not start), where a
// guarded static or any other call that makes the runtime record the thread would leave that
// record's thread and event handles behind at every unload.
enum class HostWork { Nothing, StateSave, StateLoad, ParameterText, EditorOpened };

struct Buffer {
  std::string bytes;
  std::size_t read = 0;
};

std::string saved_state(const clap_plugin_t* p) {
  const auto* state = static_cast<const clap_plugin_state_t*>(p->get_extension(p, CLAP_EXT_STATE));
  Buffer b;
  clap_ostream_t out{&b, [](const clap_ostream_t* s, const void* data, std::uint64_t n) -> std::int64_t {
                       static_cast<Buffer*>(s->ctx)->bytes.append(static_cast<const char*>(data), n);
                       return static_cast<std::int64_t>(n);
                     }};
  if (!state || !state->save(p, &out)) return {};
  return b.bytes;
}

bool load_state(const clap_plugin_t* p, const std::string& bytes) {
  const auto* state = static_cast<const clap_plugin_state_t*>(p->get_extension(p, CLAP_EXT_STATE));
  Buffer b{bytes, 0};
  clap_istream_t in{&b, [](const clap_istream_t* s, void* data, std::uint64_t n) -> std::int64_t {
                      auto& buf = *static_cast<Buffer*>(s->ctx);
                      const std::size_t k = std::min<std::size_t>(n, buf.bytes.size() - buf.read);
                      std::memcpy(data, buf.bytes.data() + buf.read, k);
                      buf.read += k;
                      return static_cast<std::int64_t>(k);
                    }};
  return state && state->load(p, &in);
}

// The editor opened in a window of the host's and closed again, its frames pumped meanwhile.
void open_editor(const clap_plugin_t* p) {
  const auto* gui = static_cast<const clap_plugin_gui_t*>(p->get_extension(p, CLAP_EXT_GUI));
  ASSERT_NE(gui, nullptr);
  HWND parent = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  clap_window_t w{};
  w.api = CLAP_WINDOW_API_WIN32;
  w.win32 = parent;
  ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_WIN32, false));
  ASSERT_TRUE(gui->set_parent(p, &w));
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  while (std::chrono::steady_clock::now() < end) {
    // Bounded by the deadline too: while frames are slower than the timer, a timer message is
    // always due.
    MSG msg;
    while (std::chrono::steady_clock::now() < end && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gui->destroy(p);
  DestroyWindow(parent);
}

// Each cycle loads the library afresh, has the host's thread do one kind of work with an
// instance, and unloads the library: no handle of any type stays behind.
TEST(Handles, NoneGrowOverLoadsWhateverTheHostsThreadDid) {
  struct Case {
    const char* name;
    HostWork work;
  };
  const Case cases[] = {{"nothing", HostWork::Nothing},
                        {"state save", HostWork::StateSave},
                        {"state load", HostWork::StateLoad},
                        {"parameter text", HostWork::ParameterText},
                        {"editor opened", HostWork::EditorOpened}};
  std::string state;
  {
    PluginLibrary lib(TESSEL_CLAP_PATH);
    ASSERT_NE(lib.entry(), nullptr) << lib.error();
    TestHost host;
    const clap_plugin_t* p = create(lib, host);
    ASSERT_NE(p, nullptr);
    state = saved_state(p);
    p->destroy(p);
  }
  ASSERT_FALSE(state.empty());
  for (const Case& c : cases) {
    TestHost host;
    expect_no_growth(
        c.name,
        [&] {
          PluginLibrary lib(TESSEL_CLAP_PATH);
          ASSERT_NE(lib.entry(), nullptr) << lib.error();
          const clap_plugin_t* p = create(lib, host);
          ASSERT_NE(p, nullptr);
          switch (c.work) {
            case HostWork::Nothing: break;
            case HostWork::StateSave: EXPECT_FALSE(saved_state(p).empty()); break;
            case HostWork::StateLoad: EXPECT_TRUE(load_state(p, state)); break;
            case HostWork::ParameterText: {
              const auto* params = static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
              ASSERT_NE(params, nullptr);
              clap_param_info_t info{};
              ASSERT_TRUE(params->get_info(p, 0, &info));
              char text[64] = {};
              EXPECT_TRUE(params->value_to_text(p, info.id, info.default_value, text, sizeof text));
              double value = 0.0;
              EXPECT_TRUE(params->text_to_value(p, info.id, text, &value));
              break;
            }
            case HostWork::EditorOpened: open_editor(p); break;
          }
          p->destroy(p);
        },
        2);  // Wine's GL and window system settle over the first openings
  }
}

}  // namespace
