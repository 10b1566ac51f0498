// Where the host's calls come in: nothing Tessel throws (an allocation that fails, a thread or a
// lock the system refuses) may unwind into the host's C code, so each entry point that can throw
// answers with its failure value instead.
#pragma once

#include <utility>

namespace tessel {

// [any-thread] call(), or `failure` when it throws.
template <class R, class F>
R guard_host_call(R failure, F&& call) noexcept {
  try {
    return std::forward<F>(call)();
  } catch (...) {
    return failure;
  }
}

// [any-thread] call(), which has no failure value to give; whatever it throws ends here.
template <class F>
void guard_host_call(F&& call) noexcept {
  try {
    std::forward<F>(call)();
  } catch (...) {
  }
}

}  // namespace tessel
