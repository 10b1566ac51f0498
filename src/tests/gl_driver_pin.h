// Mesa unloads its software GL driver when the last context goes away; blocks the driver keeps in
// its own globals then look leaked to LeakSanitizer, from a module it can no longer name. Keeping
// the driver loaded for the whole test program leaves those blocks reachable, so a leak of our own
// still shows.
#pragma once

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace tessel::testing {

inline bool pin_gl_driver() {
#if !defined(_WIN32)
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
#endif
  return true;
}

// Pinned before any test of the including program runs.
[[maybe_unused]] inline const bool GL_DRIVER_PINNED = pin_gl_driver();

}  // namespace tessel::testing
