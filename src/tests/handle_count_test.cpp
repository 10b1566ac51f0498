// The built Tessel.clap leaves no handle behind in its host (Windows, under Wine): not per
// instance, not per activation, not per editor session, not per load and unload of the library.
#include "handle_count.h"

#include <gtest/gtest.h>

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

// Each cycle of `body` after a first one (which may set up what lives as long as the process or
// the library) adds no handle of any type.
template <class F>
void expect_no_growth(const char* what, F&& body) {
  body();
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

}  // namespace
