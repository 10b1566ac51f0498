// The CLAP face of a PluginInstance.
#pragma once

#include <clap/host.h>
#include <clap/plugin.h>

namespace tessel {

extern const clap_plugin_descriptor_t DESCRIPTOR;

class PluginInstance;

// [any-thread] The instance behind a plug-in object made by create_clap_plugin.
PluginInstance& instance_of(const clap_plugin_t* plugin);

// [main-thread] A new plug-in object for the host; destroyed through its own destroy callback.
const clap_plugin_t* create_clap_plugin(const clap_host_t* host);

}  // namespace tessel
