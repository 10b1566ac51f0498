// The band sums on four lanes: the x86-64 baseline (SSE2), compiled with the project's usual flags.
#include "band_sums_lanes.h"

namespace tessel {

void band_sums_sse2(const BandArrays& bands, const SectionTerms& sections, float& s, float* turned) {
  BandLanes<4>::run(bands, sections, s, turned);
}

bool avx2_supported() {
#if defined(__x86_64__) || defined(__i386__)
  // libgcc also checks that the operating system saves the AVX registers.
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace tessel
