#include "clap/clap_gui.h"

#include <cstring>

namespace tessel {

bool is_editor_api(const char* api, bool floating) { return api && !floating && std::strcmp(api, EDITOR_API) == 0; }

ClapGuiExtension::ClapGuiExtension(HostExtensions& host, std::shared_ptr<PluginParams> params,
                                   std::shared_ptr<EditorState> state, std::shared_ptr<EditorFeed> feed,
                                   ParamEventQueue& outgoing)
    : host_(host), editor_(std::move(params), std::move(state), std::move(feed)), outgoing_(outgoing) {}

ClapGuiExtension::~ClapGuiExtension() { destroy(); }

bool ClapGuiExtension::can_drive() {
#if defined(_WIN32)
  return true;
#else
  // A host that answered nothing at init may have its extensions ready by now.
  if (!host_.timer) host_.look_up_main_thread_ones();
  return host_.timer && host_.timer->register_timer && host_.timer->unregister_timer;
#endif
}

bool ClapGuiExtension::fd_support() const {
#if defined(_WIN32)
  return false;
#else
  return host_.fd && host_.fd->register_fd && host_.fd->unregister_fd;
#endif
}

bool ClapGuiExtension::create(const char* api, bool floating) {
  if (!is_editor_api(api, floating) || editor_.is_open() || !can_drive()) return false;
  created_ = true;
  return true;
}

void ClapGuiExtension::destroy() {
  stop_driving();
  editor_.close();
  // The host's scale belongs to the gui it was given for.
  editor_.forget_host_scale();
  created_ = false;
}

bool ClapGuiExtension::set_parent(const clap_window_t* window) {
  if (!window || !window->api || std::strcmp(window->api, EDITOR_API) != 0 || editor_.is_open()) return false;
#if defined(_WIN32)
  const auto parent = reinterpret_cast<std::uintptr_t>(window->win32);
#else
  const auto parent = static_cast<std::uintptr_t>(window->x11);
#endif
  if (!can_drive()) return false;
  if (!editor_.open(parent, *this)) return false;
#if !defined(_WIN32)
  // The host drives the window: its timer for frames and the display's descriptor for events.
  timer_registered_ = host_.timer->register_timer(host_.host, EditorWindow::FRAME_MS, &timer_id_);
  // Without the host's fd support the timer's tick reads the window's events.
  const int fd = editor_.fd();
  if (fd >= 0 && fd_support() && host_.fd->register_fd(host_.host, fd, CLAP_POSIX_FD_READ)) fd_registered_ = fd;
  if (!timer_registered_) {
    stop_driving();
    editor_.close();
    return false;
  }
#endif
  return true;
}

void ClapGuiExtension::stop_driving() {
#if !defined(_WIN32)
  if (timer_registered_) host_.timer->unregister_timer(host_.host, timer_id_);
  if (fd_registered_ >= 0) host_.fd->unregister_fd(host_.host, fd_registered_);
#endif
  timer_registered_ = false;
  timer_id_ = CLAP_INVALID_ID;
  fd_registered_ = -1;
}

void ClapGuiExtension::on_timer(clap_id id) {
  if (timer_registered_ && id == timer_id_) editor_.on_timer();
}

void ClapGuiExtension::on_fd(int fd) {
  if (fd == fd_registered_) editor_.on_fd();
}

void ClapGuiExtension::push(const ParamEvent& e) {
  outgoing_.push(e);  // a full queue drops the event; the host is asked to flush all the same
  if (host_.params && host_.params->request_flush) host_.params->request_flush(host_.host);
}

void ClapGuiExtension::begin(std::size_t param) {
  push({ParamEvent::Kind::Begin, static_cast<std::uint32_t>(param), 0.0});
}
void ClapGuiExtension::set(std::size_t param, double plain) {
  push({ParamEvent::Kind::Value, static_cast<std::uint32_t>(param), plain});
}
void ClapGuiExtension::end(std::size_t param) { push({ParamEvent::Kind::End, static_cast<std::uint32_t>(param), 0.0}); }

bool ClapGuiExtension::request_resize(std::uint32_t width, std::uint32_t height) {
  return host_.gui && host_.gui->request_resize && host_.gui->request_resize(host_.host, width, height);
}

}  // namespace tessel
