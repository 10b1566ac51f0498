// The saved state as the host sees it: "clap.state".
#pragma once

#include <clap/ext/state.h>

namespace tessel {

// [any-thread] The table; its calls are [main-thread].
extern const clap_plugin_state_t STATE_EXTENSION;

}  // namespace tessel
