// Flush-to-zero and denormals-are-zero for the lifetime of a scope: denormal numbers in decaying
// filter states cost a hundred times more to compute on many processors. The previous mode is
// restored on exit, because the host's own code may rely on it.
#pragma once

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define TESSEL_DENORMALS_SSE 1
#elif defined(__aarch64__)
#include <cstdint>
#define TESSEL_DENORMALS_AARCH64 1
#endif

namespace tessel {

class DenormalGuard {
 public:
  // [any-thread] Never allocates, never blocks.
  DenormalGuard() {
#if defined(TESSEL_DENORMALS_SSE)
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | FTZ | DAZ);
#elif defined(TESSEL_DENORMALS_AARCH64)
    asm volatile("mrs %0, fpcr" : "=r"(saved_));
    asm volatile("msr fpcr, %0" : : "r"(saved_ | FZ));
#endif
  }
  ~DenormalGuard() {
#if defined(TESSEL_DENORMALS_SSE)
    _mm_setcsr(saved_);
#elif defined(TESSEL_DENORMALS_AARCH64)
    asm volatile("msr fpcr, %0" : : "r"(saved_));
#endif
  }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
#if defined(TESSEL_DENORMALS_SSE)
  static constexpr unsigned FTZ = 0x8000;  // MXCSR bit 15: results that would be denormal become 0
  static constexpr unsigned DAZ = 0x0040;  // MXCSR bit 6: denormal inputs read as 0
  unsigned saved_ = 0;
#elif defined(TESSEL_DENORMALS_AARCH64)
  static constexpr std::uint64_t FZ = std::uint64_t{1} << 24;  // FPCR.FZ covers both directions
  std::uint64_t saved_ = 0;
#endif
};

}  // namespace tessel
