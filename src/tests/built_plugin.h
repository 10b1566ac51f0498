// The Tessel.clap this build made (its path is TESSEL_CLAP_PATH, set by the build), loaded once
// per test program through clap_entry.
#pragma once

#include "test_host.h"

namespace tessel::testing {

inline constexpr const char* PLUGIN_ID = "io.quib.keelhouse.tessel";

inline PluginLibrary& library() {
  static PluginLibrary lib(TESSEL_CLAP_PATH);
  return lib;
}

}  // namespace tessel::testing
