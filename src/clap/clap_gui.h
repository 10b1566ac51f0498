// The editor's side of the CLAP adapter: the "clap.gui" extension, the Linux timer and fd
// callbacks, and the editor's parameter events on their way to the host.
#pragma once

#include <clap/events.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin.h>

#include <memory>

#include "clap/clap_extra.h"
#include "editor/editor.h"
#include "params/param_event_queue.h"

namespace tessel {

class ClapGuiExtension final : public EditorHost {
 public:
  ClapGuiExtension(const clap_host_t* host, std::shared_ptr<PluginParams> params, std::shared_ptr<EditorFeed> feed);
  ~ClapGuiExtension() override;

  // [main-thread] From the plug-in's init: looks up the host extensions the editor uses.
  void init();
  // [main-thread] A window can be driven: always on Windows (the window's own timer), on Linux
  // only with the host's timer support (its fd support is used when offered).
  bool can_drive();
  // [audio-thread] or [main-thread] (process or flush): hands queued editor events to the host
  // in order; a value takes effect on the parameter as it is handed over.
  void send_events(const clap_output_events_t* out, PluginParams& params);

  Editor& editor() { return editor_; }

  // GesturePath and EditorHost, [main-thread].
  void begin(std::size_t param) override;
  void set(std::size_t param, double plain) override;
  void end(std::size_t param) override;
  bool request_resize(std::uint32_t width, std::uint32_t height) override;

  // The clap.gui calls.
  bool create(const char* api, bool floating);
  void destroy();
  bool set_parent(const clap_window_t* window);

  // [main-thread] Linux callbacks.
  void on_timer(clap_id id);
  void on_fd(int fd);

 private:
  void push(const ParamEvent& e);
  bool fd_support() const;
  void stop_driving();

  const clap_host_t* host_;
  const clap_host_gui_t* host_gui_ = nullptr;
  const clap_host_params_t* host_params_ = nullptr;
  const clap_host_timer_support_t* host_timer_ = nullptr;
  const clap_host_posix_fd_support_t* host_fd_ = nullptr;
  Editor editor_;
  ParamEventQueue outgoing_;
  bool created_ = false;
  bool timer_registered_ = false;
  clap_id timer_id_ = CLAP_INVALID_ID;
  int fd_registered_ = -1;
};

// [main-thread] The glue of a plug-in object (defined by the adapter).
ClapGuiExtension& gui_extension(const clap_plugin_t* plugin);
// [any-thread] "clap.gui" (always), and on Linux "clap.timer-support" and
// "clap.posix-fd-support"; null for any other id.
const void* editor_extension(const clap_plugin_t* plugin, const char* id);

}  // namespace tessel
