// The host's extensions the plug-in uses, looked up in one place, and the host's answer to which
// thread a call runs on.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <cassert>

#include "clap/clap_extra.h"

namespace tessel {

struct HostExtensions {
  explicit HostExtensions(const clap_host_t* h) : host(h) {}
  const clap_host_t* host;
  const clap_host_gui_t* gui = nullptr;
  const clap_host_params_t* params = nullptr;
  const clap_host_thread_check_t* thread_check = nullptr;
  const clap_host_timer_support_t* timer = nullptr;  // Linux only: drives the editor's frames
  const clap_host_posix_fd_support_t* fd = nullptr;  // Linux only: the editor's display events

  // [main-thread] Asks the host for every extension above (the plug-in's init). A host without
  // get_extension offers none.
  void look_up();
  // [main-thread] Asks again for those only the main thread reads (the editor, when the host had
  // not answered at init); thread_check, read on every thread, stays as it was.
  void look_up_main_thread_ones();

  // [any-thread] The host's word on the calling thread; true when it offers no thread check.
  bool on_main_thread() const;
  bool on_audio_thread() const;
};

// [any-thread] Debug builds stop where a host call arrives on a thread its tag does not allow.
inline void assert_main_thread([[maybe_unused]] const HostExtensions& ext) { assert(ext.on_main_thread()); }
inline void assert_audio_thread([[maybe_unused]] const HostExtensions& ext) { assert(ext.on_audio_thread()); }

}  // namespace tessel
