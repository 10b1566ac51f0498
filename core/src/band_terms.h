// The objective's inner loop: for a run of bands, the product of the sections' responses and from
// it each band's two terms of the objective's sums. One implementation per instruction set, chosen
// at run time; every one computes each band with the same operations in the same order, so all of
// them give the same bits.
#pragma once

#include <cstddef>

namespace tessel {

// Pointers to the problem's band arrays, indexed by band.
struct BandArrays {
  const float* cos_w;
  const float* sin_w;
  const float* cos_2w;
  const float* sin_2w;
  const float* coherent_re;
  const float* coherent_im;
  const float* weight;
  const float* cross_re;
  const float* cross_im;
};

struct SectionTerms {
  float a1[4];
  float a2[4];
  std::size_t count;  // 0 to 4
};

// [any-thread] For bands [first, first + count), with H the product of the sections (no sign):
// along[j] = Re(H·coherent)·weight and turned[j] = Re(H·cross) of band first + j. count is at most
// BAND_TERMS_CHUNK.
inline constexpr std::size_t BAND_TERMS_CHUNK = 64;
using BandTermsFunction = void (*)(const BandArrays& bands, std::size_t first, std::size_t count,
                                   const SectionTerms& sections, float* along, float* turned);

// Four lanes, the x86-64 baseline.
void band_terms_sse2(const BandArrays& bands, std::size_t first, std::size_t count, const SectionTerms& sections,
                     float* along, float* turned);
// Eight lanes; only on processors with AVX2 (see avx2_supported).
void band_terms_avx2(const BandArrays& bands, std::size_t first, std::size_t count, const SectionTerms& sections,
                     float* along, float* turned);

// [any-thread] Whether this processor and its operating system run AVX2 code.
bool avx2_supported();

}  // namespace tessel
