// The band terms on four lanes: the x86-64 baseline (SSE2), compiled with the project's usual flags.
#include "band_terms_lanes.h"

namespace tessel {

void band_terms_sse2(const BandArrays& bands, std::size_t first, std::size_t count, const SectionTerms& sections,
                     float* along, float* turned) {
  BandLanes<4>::run(bands, first, count, sections, along, turned);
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
