// The objective's inner loop: over all bands, the product of the sections' responses (no sign) and
// from it the objective's two sums in band order. One implementation per instruction set, chosen at
// run time; each computes every band with the scalar formula's operations in its order and adds in
// band order, so all of them give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel {

// Bands [previous run's end, end) all belong to one report band.
struct BandRun {
  std::uint32_t end;
  std::uint32_t report_band;
};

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
  const std::uint32_t* report_band;
  std::size_t count;
  // The report bands as runs, when each report band's bands follow one another; otherwise no runs
  // (run_count 0) and each band's report_band is looked at.
  const BandRun* runs;
  std::size_t run_count;
};

struct SectionTerms {
  float a1[4];
  float a2[4];
  std::size_t count;  // 0 to 4
};

// [any-thread] With H the product of the sections at each band: s = Σ Re(H·coherent)·weight over the
// bands in order, and turned[r] += Re(H·cross) for each band in order into its report band's slot.
using BandSumsFunction = void (*)(const BandArrays& bands, const SectionTerms& sections, float& s, float* turned);

// Four lanes, the x86-64 baseline.
void band_sums_sse2(const BandArrays& bands, const SectionTerms& sections, float& s, float* turned);
// Eight lanes; only on processors with AVX2 (see avx2_supported).
void band_sums_avx2(const BandArrays& bands, const SectionTerms& sections, float& s, float* turned);

// [any-thread] Whether this processor and its operating system run AVX2 code.
bool avx2_supported();

}  // namespace tessel
