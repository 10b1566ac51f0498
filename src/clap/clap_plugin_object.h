// One plug-in object as the host holds it, reached through clap_plugin_t::plugin_data by the
// adapter's tables (clap_plugin.cpp, clap_params.cpp, clap_state.cpp, clap_ports.cpp,
// clap_gui_tables.cpp).
#pragma once

#include <clap/host.h>
#include <clap/plugin.h>

#include <memory>

#include "clap/clap_gui.h"
#include "clap/host_extensions.h"
#include "clap/param_event_queue.h"
#include "editor/editor_feed.h"
#include "instance/plugin_instance.h"

namespace tessel {

struct ClapPlugin {
  explicit ClapPlugin(const clap_host_t* h)
      : host(h),
        gui(host, instance.params(), instance.editor_state(),
            std::make_shared<QueueFeed>(instance.meter_queue(), instance.report_queue()), editor_events) {}
  clap_plugin_t plugin{};
  HostExtensions host;  // looked up at init
  PluginInstance instance;
  // The editor's gestures on their way to the host: pushed by the editor on the main thread,
  // handed over by flush or process. Made before the editor, which may push as it closes.
  ParamEventQueue editor_events{PARAM_EVENT_QUEUE_CAPACITY};
  ClapGuiExtension gui;  // the editor and its clap.gui calls
};

// [any-thread]
inline ClapPlugin& clap_plugin_object(const clap_plugin_t* p) { return *static_cast<ClapPlugin*>(p->plugin_data); }

}  // namespace tessel
