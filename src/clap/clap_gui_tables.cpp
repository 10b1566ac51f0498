// The C tables of "clap.gui" and, on Linux, of the timer and fd callbacks: each call decoded and
// handed to the plug-in object's ClapGuiExtension.
#include "clap/clap_gui_tables.h"

#include <cstring>

#include "clap/clap_plugin_object.h"
#include "clap/host_call_guard.h"

namespace tessel {

namespace {

// [main-thread] Every clap.gui, timer and fd call is one.
ClapGuiExtension& gui_of(const clap_plugin_t* p) {
  ClapPlugin& plugin = clap_plugin_object(p);
  assert_main_thread(plugin.host);
  return plugin.gui;
}

// ---- clap.gui
bool CLAP_ABI gui_is_api_supported(const clap_plugin_t*, const char* api, bool floating) {
  return is_editor_api(api, floating);
}
bool CLAP_ABI gui_get_preferred_api(const clap_plugin_t*, const char** api, bool* floating) {
  if (!api || !floating) return false;
  *api = EDITOR_API;
  *floating = false;
  return true;
}
// Opening, closing and drawing the editor allocate; a failure there fails the call and goes no
// further.
bool CLAP_ABI gui_create(const clap_plugin_t* p, const char* api, bool floating) {
  return guard_host_call(false, [&] { return gui_of(p).create(api, floating); });
}
void CLAP_ABI gui_destroy(const clap_plugin_t* p) {
  guard_host_call([p] { gui_of(p).destroy(); });
}
bool CLAP_ABI gui_set_scale(const clap_plugin_t* p, double scale) { return gui_of(p).editor().set_scale(scale); }
bool CLAP_ABI gui_get_size(const clap_plugin_t* p, uint32_t* w, uint32_t* h) {
  if (!w || !h) return false;
  const EditorSize s = gui_of(p).editor().scaled_size();
  *w = s.width;
  *h = s.height;
  return true;
}
bool CLAP_ABI gui_can_resize(const clap_plugin_t*) { return false; }
bool CLAP_ABI gui_get_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; }
bool CLAP_ABI gui_adjust_size(const clap_plugin_t*, uint32_t*, uint32_t*) { return false; }
bool CLAP_ABI gui_set_size(const clap_plugin_t* p, uint32_t w, uint32_t h) {
  return gui_of(p).editor().scaled_size() == EditorSize{w, h};
}
bool CLAP_ABI gui_set_parent(const clap_plugin_t* p, const clap_window_t* window) {
  return guard_host_call(false, [p, window] { return gui_of(p).set_parent(window); });
}
bool CLAP_ABI gui_set_transient(const clap_plugin_t*, const clap_window_t*) { return false; }
void CLAP_ABI gui_suggest_title(const clap_plugin_t*, const char*) {}
bool CLAP_ABI gui_show(const clap_plugin_t* p) { return gui_of(p).editor().set_shown(true); }
bool CLAP_ABI gui_hide(const clap_plugin_t* p) { return gui_of(p).editor().set_shown(false); }

const clap_plugin_gui_t GUI = {
    gui_is_api_supported, gui_get_preferred_api, gui_create,           gui_destroy,     gui_set_scale,
    gui_get_size,         gui_can_resize,        gui_get_resize_hints, gui_adjust_size, gui_set_size,
    gui_set_parent,       gui_set_transient,     gui_suggest_title,    gui_show,        gui_hide};

#if !defined(_WIN32)
void CLAP_ABI timer_on_timer(const clap_plugin_t* p, clap_id id) {
  guard_host_call([p, id] { gui_of(p).on_timer(id); });
}
const clap_plugin_timer_support_t TIMER = {timer_on_timer};
void CLAP_ABI fd_on_fd(const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
  guard_host_call([p, fd] { gui_of(p).on_fd(fd); });
}
const clap_plugin_posix_fd_support_t POSIX_FD = {fd_on_fd};
#endif

}  // namespace

const void* gui_extension_table(const char* id) {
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
