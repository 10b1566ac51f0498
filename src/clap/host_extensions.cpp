/*
 * Fetches the host's extension tables by id and keeps the raw pointers, null where the host offers
 * none. The two thread queries read the table look_up stores and take a missing one, or a missing
 * function in it, as a yes.
 */
#include "clap/host_extensions.h"

namespace tessel {

namespace {

template <class T>
const T* lookup(const clap_host_t* host, const char* id) {
  return host && host->get_extension ? static_cast<const T*>(host->get_extension(host, id)) : nullptr;
}

}  // namespace

void HostExtensions::look_up() {
  thread_check = lookup<clap_host_thread_check_t>(host, CLAP_EXT_THREAD_CHECK);
  look_up_main_thread_ones();
}

void HostExtensions::look_up_main_thread_ones() {
  gui = lookup<clap_host_gui_t>(host, CLAP_EXT_GUI);
  params = lookup<clap_host_params_t>(host, CLAP_EXT_PARAMS);
#if !defined(_WIN32)
  timer = lookup<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
  fd = lookup<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT);
#endif
}

bool HostExtensions::on_main_thread() const {
  // Before look_up has run the table is null too, so assert_main_thread passes.
  return !thread_check || !thread_check->is_main_thread || thread_check->is_main_thread(host);
}

bool HostExtensions::on_audio_thread() const {
  return !thread_check || !thread_check->is_audio_thread || thread_check->is_audio_thread(host);
}

}  // namespace tessel
