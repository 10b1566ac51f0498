// The band sums on eight lanes. This file alone is compiled for AVX2 (no FMA); it is only called
// when avx2_supported() says the processor runs it.
#include "band_sums_lanes.h"

namespace tessel {

void band_sums_avx2(const BandArrays& bands, const SectionTerms& sections, float& s, float* turned) {
  BandLanes<8>::run(bands, sections, s, turned);
}

}  // namespace tessel
