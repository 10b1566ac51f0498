// The editor's side of the CLAP adapter: what the "clap.gui" calls, the Linux timer and fd
// callbacks do, and the editor's parameter events on their way to the host. The C tables that
// reach it are in clap_gui_tables.h.
#pragma once

#include <clap/events.h>
#include <clap/ext/gui.h>

#include <memory>

#include "clap/host_extensions.h"
#include "editor/editor.h"
#include "params/param_event_queue.h"

namespace tessel {

// The one window API the editor embeds in; never floating.
#if defined(_WIN32)
inline constexpr const char* EDITOR_API = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* EDITOR_API = CLAP_WINDOW_API_X11;
#endif
// [any-thread]
bool is_editor_api(const char* api, bool floating);

class ClapGuiExtension final : public EditorHost {
 public:
  // `host` is the plug-in's own lookup, kept by the caller for the extension's lifetime.
  ClapGuiExtension(HostExtensions& host, std::shared_ptr<PluginParams> params, std::shared_ptr<EditorFeed> feed);
  ~ClapGuiExtension() override;
  // [main-thread] A window can be driven: always on Windows (the window's own timer), on Linux
  // only with the host's timer support (its fd support is used when offered).
  bool can_drive();
  // [audio-thread] or [main-thread] (process or flush): hands queued editor events to the host
  // in order; a value takes effect on the parameter as it is handed over.
  void send_events(const clap_output_events_t* out, PluginParams& params);

  Editor& editor() { return editor_; }

  // EditorHost, [main-thread].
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

  HostExtensions& host_;
  Editor editor_;
  ParamEventQueue outgoing_;
  bool created_ = false;
  bool timer_registered_ = false;
  clap_id timer_id_ = CLAP_INVALID_ID;
  int fd_registered_ = -1;
};

}  // namespace tessel
