// The editor's side of the CLAP adapter: what the "clap.gui" calls and the Linux timer and fd
// callbacks do, and where the editor's gestures are queued for the host (flush or process hands
// them over, clap_params.h). The C tables that reach it are in clap_gui_tables.h.
#pragma once

#include <clap/ext/gui.h>

#include <memory>

#include "clap/host_extensions.h"
#include "clap/param_event_queue.h"
#include "editor/editor.h"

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
  // `host` is the plug-in's own lookup and `outgoing` the queue the editor's gestures go into, both
  // kept by the caller for the extension's lifetime.
  ClapGuiExtension(HostExtensions& host, std::shared_ptr<PluginParams> params, std::shared_ptr<EditorState> state,
                   std::shared_ptr<EditorFeed> feed, ParamEventQueue& outgoing);
  ~ClapGuiExtension() override;
  // [main-thread] A window can be driven: always on Windows (the window's own timer), on Linux
  // only with the host's timer support (its fd support is used when offered).
  bool can_drive();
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
  ParamEventQueue& outgoing_;
  bool created_ = false;
  bool timer_registered_ = false;
  clap_id timer_id_ = CLAP_INVALID_ID;
  int fd_registered_ = -1;
};

}  // namespace tessel
