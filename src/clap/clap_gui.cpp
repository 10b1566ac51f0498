#include "clap/clap_gui.h"

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>

#include <cstring>

#include "clap/clap_extra.h"
#include "clap/host_call.h"
#include "params/param_table.h"

namespace tessel {

namespace {

#if defined(_WIN32)
constexpr const char* API = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* API = CLAP_WINDOW_API_X11;
#endif
constexpr std::uint32_t TIMER_MS = 15;

bool our_api(const char* api, bool floating) { return api && !floating && std::strcmp(api, API) == 0; }

template <class T>
const T* lookup(const clap_host_t* host, const char* id) {
  return host && host->get_extension ? static_cast<const T*>(host->get_extension(host, id)) : nullptr;
}

// ---- clap.gui
bool CLAP_ABI gui_is_api_supported(const clap_plugin_t*, const char* api, bool floating) {
  return our_api(api, floating);
}
bool CLAP_ABI gui_get_preferred_api(const clap_plugin_t*, const char** api, bool* floating) {
  if (!api || !floating) return false;
  *api = API;
  *floating = false;
  return true;
}
// Opening, closing and drawing the editor allocate; a failure there fails the call and goes no
// further.
bool CLAP_ABI gui_create(const clap_plugin_t* p, const char* api, bool floating) {
  return host_call(false, [&] { return gui_extension(p).create(api, floating); });
}
void CLAP_ABI gui_destroy(const clap_plugin_t* p) {
  host_call([p] { gui_extension(p).destroy(); });
}
bool CLAP_ABI gui_set_scale(const clap_plugin_t* p, double scale) { return gui_extension(p).editor().set_scale(scale); }
bool CLAP_ABI gui_get_size(const clap_plugin_t* p, uint32_t* w, uint32_t* h) {
  if (!w || !h) return false;
  const EditorSize s = gui_extension(p).editor().scaled_size();
  *w = s.width;
  *h = s.height;
  return true;
}
bool CLAP_ABI gui_can_resize(const clap_plugin_t*) { return false; }
bool CLAP_ABI gui_get_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; }
bool CLAP_ABI gui_adjust_size(const clap_plugin_t*, uint32_t*, uint32_t*) { return false; }
bool CLAP_ABI gui_set_size(const clap_plugin_t* p, uint32_t w, uint32_t h) {
  return gui_extension(p).editor().scaled_size() == EditorSize{w, h};
}
bool CLAP_ABI gui_set_parent(const clap_plugin_t* p, const clap_window_t* window) {
  return host_call(false, [p, window] { return gui_extension(p).set_parent(window); });
}
bool CLAP_ABI gui_set_transient(const clap_plugin_t*, const clap_window_t*) { return false; }
void CLAP_ABI gui_suggest_title(const clap_plugin_t*, const char*) {}
bool CLAP_ABI gui_show(const clap_plugin_t*) { return false; }
bool CLAP_ABI gui_hide(const clap_plugin_t*) { return false; }

const clap_plugin_gui_t GUI = {
    gui_is_api_supported, gui_get_preferred_api, gui_create,           gui_destroy,     gui_set_scale,
    gui_get_size,         gui_can_resize,        gui_get_resize_hints, gui_adjust_size, gui_set_size,
    gui_set_parent,       gui_set_transient,     gui_suggest_title,    gui_show,        gui_hide};

#if !defined(_WIN32)
void CLAP_ABI timer_on_timer(const clap_plugin_t* p, clap_id id) {
  host_call([p, id] { gui_extension(p).on_timer(id); });
}
const clap_plugin_timer_support_t TIMER = {timer_on_timer};
void CLAP_ABI fd_on_fd(const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
  host_call([p, fd] { gui_extension(p).on_fd(fd); });
}
const clap_plugin_posix_fd_support_t POSIX_FD = {fd_on_fd};
#endif

}  // namespace

ClapGuiExtension::ClapGuiExtension(const clap_host_t* host, std::shared_ptr<PluginParams> params,
                                   std::shared_ptr<EditorFeed> feed)
    : host_(host), editor_(std::move(params), std::move(feed)) {}

ClapGuiExtension::~ClapGuiExtension() { destroy(); }

void ClapGuiExtension::init() {
  host_gui_ = lookup<clap_host_gui_t>(host_, CLAP_EXT_GUI);
  host_params_ = lookup<clap_host_params_t>(host_, CLAP_EXT_PARAMS);
#if !defined(_WIN32)
  host_timer_ = lookup<clap_host_timer_support_t>(host_, CLAP_EXT_TIMER_SUPPORT);
  host_fd_ = lookup<clap_host_posix_fd_support_t>(host_, CLAP_EXT_POSIX_FD_SUPPORT);
#endif
}

bool ClapGuiExtension::can_drive() {
#if defined(_WIN32)
  return true;
#else
  // A host that answered nothing at init may have its extensions ready by now.
  if (!host_timer_) init();
  return host_timer_ && host_timer_->register_timer && host_timer_->unregister_timer;
#endif
}

bool ClapGuiExtension::fd_support() const {
#if defined(_WIN32)
  return false;
#else
  return host_fd_ && host_fd_->register_fd && host_fd_->unregister_fd;
#endif
}

bool ClapGuiExtension::create(const char* api, bool floating) {
  if (!our_api(api, floating) || editor_.is_open() || !can_drive()) return false;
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
  if (!window || !window->api || std::strcmp(window->api, API) != 0 || editor_.is_open()) return false;
#if defined(_WIN32)
  const auto parent = reinterpret_cast<std::uintptr_t>(window->win32);
#else
  const auto parent = static_cast<std::uintptr_t>(window->x11);
#endif
  if (!can_drive()) return false;
  if (!editor_.open(parent, *this)) return false;
#if !defined(_WIN32)
  // The host drives the window: its timer for frames and the display's descriptor for events.
  timer_registered_ = host_timer_->register_timer(host_, TIMER_MS, &timer_id_);
  // Without the host's fd support the timer's tick reads the window's events.
  const int fd = editor_.fd();
  if (fd >= 0 && fd_support() && host_fd_->register_fd(host_, fd, CLAP_POSIX_FD_READ)) fd_registered_ = fd;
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
  if (timer_registered_) host_timer_->unregister_timer(host_, timer_id_);
  if (fd_registered_ >= 0) host_fd_->unregister_fd(host_, fd_registered_);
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
  if (host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
}

void ClapGuiExtension::begin(std::size_t param) {
  push({ParamEvent::Kind::Begin, static_cast<std::uint32_t>(param), 0.0});
}
void ClapGuiExtension::set(std::size_t param, double plain) {
  push({ParamEvent::Kind::Value, static_cast<std::uint32_t>(param), plain});
}
void ClapGuiExtension::end(std::size_t param) { push({ParamEvent::Kind::End, static_cast<std::uint32_t>(param), 0.0}); }

bool ClapGuiExtension::request_resize(std::uint32_t width, std::uint32_t height) {
  return host_gui_ && host_gui_->request_resize && host_gui_->request_resize(host_, width, height);
}

void ClapGuiExtension::send_events(const clap_output_events_t* out, PluginParams& params) {
  if (!out || !out->try_push) return;
  ParamEvent e;
  while (outgoing_.pop(e)) {
    if (e.param >= PARAM_COUNT) continue;
    const ParamDef& pdef = PARAM_DEFS[e.param];
    if (e.kind == ParamEvent::Kind::Value) {
      clap_event_param_value_t ev{};
      ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_IS_LIVE};
      ev.param_id = pdef.clap_id();
      ev.cookie = nullptr;
      ev.note_id = -1;
      ev.port_index = -1;
      ev.channel = -1;
      ev.key = -1;
      ev.value = to_host(pdef, e.plain);
      if (out->try_push(out, &ev.header)) params[e.param].set_plain(e.plain);
    } else {
      clap_event_param_gesture_t ev{};
      const std::uint16_t type =
          e.kind == ParamEvent::Kind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
      ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, type, CLAP_EVENT_IS_LIVE};
      ev.param_id = pdef.clap_id();
      out->try_push(out, &ev.header);
    }
  }
}

const void* editor_extension(const clap_plugin_t*, const char* id) {
  if (!id) return nullptr;
  // Offered whatever the host offered: a host may decide whether there is an editor by asking an
  // instance whose host offers nothing; create and set_parent refuse where no window can be driven.
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &GUI;
#if !defined(_WIN32)
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMER;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &POSIX_FD;
#endif
  return nullptr;
}

}  // namespace tessel
