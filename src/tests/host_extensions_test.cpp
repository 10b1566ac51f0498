// The host's extensions as the adapter looks them up, and the host's word on the calling thread.
#include "clap/host_extensions.h"

#include <gtest/gtest.h>

#include <string>

#include "test_host.h"

using namespace tessel;

namespace {

// What a host's thread check answers, by host.
bool main_answer = true;
bool audio_answer = true;
bool CLAP_ABI is_main(const clap_host_t*) { return main_answer; }
bool CLAP_ABI is_audio(const clap_host_t*) { return audio_answer; }

TEST(HostExtensions, ThreadCheckFollowsTheHostAndPassesWhereItCannotTell) {
  const clap_host_thread_check_t both{is_main, is_audio};
  const clap_host_thread_check_t no_functions{nullptr, nullptr};
  struct Case {
    const char* what;
    const clap_host_thread_check_t* offered;
    bool host_main, host_audio;
    bool main, audio;
  };
  const Case cases[] = {
      {"not offered", nullptr, false, false, true, true},
      {"on the main thread", &both, true, false, true, false},
      {"on the audio thread", &both, false, true, false, true},
      {"on another thread", &both, false, false, false, false},
      {"offered without functions", &no_functions, false, false, true, true},
  };
  for (const Case& c : cases) {
    tessel::testing::TestHost host;
    if (c.offered) host.extensions[CLAP_EXT_THREAD_CHECK] = c.offered;
    HostExtensions ext(host.host());
    ext.look_up();
    main_answer = c.host_main;
    audio_answer = c.host_audio;
    EXPECT_EQ(ext.on_main_thread(), c.main) << c.what;
    EXPECT_EQ(ext.on_audio_thread(), c.audio) << c.what;
  }
}

// Init asks for every extension once; the editor's second look leaves the thread check alone, as
// the audio thread may be reading it.
TEST(HostExtensions, LookUpAsksOnceAndTheMainThreadLookLeavesTheThreadCheck) {
  tessel::testing::TestHost host;
  const clap_host_thread_check_t check{is_main, is_audio};
  const clap_host_params_t params{};
  host.extensions[CLAP_EXT_THREAD_CHECK] = &check;
  HostExtensions ext(host.host());
  ext.look_up();
  EXPECT_EQ(ext.thread_check, &check);
  EXPECT_EQ(ext.params, nullptr);
  std::vector<std::string> ids = {"clap.gui", "clap.params", "clap.thread-check"};
#if !defined(_WIN32)
  ids.insert(ids.end(), {"clap.timer-support", "clap.posix-fd-support"});
#endif
  for (const std::string& id : ids) EXPECT_EQ(host.asked[id], 1) << id;

  host.extensions[CLAP_EXT_PARAMS] = &params;
  host.extensions.erase(CLAP_EXT_THREAD_CHECK);
  ext.look_up_main_thread_ones();
  EXPECT_EQ(ext.params, &params) << "answered now";
  EXPECT_EQ(ext.thread_check, &check);
  EXPECT_EQ(host.asked["clap.thread-check"], 1);

  // A host without get_extension offers nothing, and nothing is called.
  clap_host_t bare = *host.host();
  bare.get_extension = nullptr;
  HostExtensions none(&bare);
  none.look_up();
  EXPECT_EQ(none.gui, nullptr);
  EXPECT_EQ(none.thread_check, nullptr);
  EXPECT_TRUE(none.on_main_thread() && none.on_audio_thread());
}

}  // namespace
