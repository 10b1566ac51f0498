// The audio ports as the host sees them: "clap.audio-ports" for the layout in force and
// "clap.audio-ports-config" for choosing one.
#pragma once

#include <clap/ext/audio-ports.h>

#include "clap/clap_extra.h"

namespace tessel {

// [any-thread] The tables; the layouts themselves are the instance's (PORT_LAYOUTS).
extern const clap_plugin_audio_ports_t AUDIO_PORTS_EXTENSION;
extern const clap_plugin_audio_ports_config_t AUDIO_PORTS_CONFIG_EXTENSION;

}  // namespace tessel
