// The band terms on eight lanes. This file alone is compiled for AVX2 (no FMA); it is only called
// when avx2_supported() says the processor runs it.
#include "band_terms_lanes.h"

namespace tessel {

void band_terms_avx2(const BandArrays& bands, std::size_t first, std::size_t count, const SectionTerms& sections,
                     float* along, float* turned) {
  BandLanes<8>::run(bands, first, count, sections, along, turned);
}

}  // namespace tessel
