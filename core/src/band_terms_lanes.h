// The band-terms loop written once for W float lanes (GCC vector extensions), included by one source
// file per instruction set. Everything here has internal linkage and uses no library code, so each
// file gets its own copy compiled for its own instruction set and no copy can stand in for another.
// Each lane repeats the scalar formula's operations in the scalar order; with contraction off no
// multiply-add is fused, so every lane gives the bits the scalar formula gives.
#pragma once

#include "band_terms.h"

namespace tessel {
namespace {

template <int W>
struct BandLanes {
  typedef float V __attribute__((vector_size(4 * W)));

  static V load(const float* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }

  // One section at the lanes' angles: e^(-j2w)·conj(D)/D, as section_response.
  static void section(float a1, float a2, V cw, V sw, V c2w, V s2w, V& re, V& im) {
    const V dr = 1.0f + a1 * cw + a2 * c2w;
    const V x = a1 * sw + a2 * s2w;
    const V den = dr * dr + x * x;
    const V r = (dr * dr - x * x) / den;
    const V p = 2.0f * dr * x / den;
    re = r * c2w + p * s2w;
    im = p * c2w - r * s2w;
  }

  // W bands from the given band arrays (already offset).
  static void terms(const float* cw_p, const float* sw_p, const float* c2w_p, const float* s2w_p, const float* hre_p,
                    const float* him_p, const float* w_p, const float* xre_p, const float* xim_p, const SectionTerms& s,
                    float* along, float* turned) {
    const V cw = load(cw_p), sw = load(sw_p), c2w = load(c2w_p), s2w = load(s2w_p);
    V hr, hi;
    if (s.count == 0) {
      hr = V{} + 1.0f;
      hi = V{};
    } else {
      section(s.a1[0], s.a2[0], cw, sw, c2w, s2w, hr, hi);
      for (std::size_t i = 1; i < s.count; ++i) {
        V ar, ai;
        section(s.a1[i], s.a2[i], cw, sw, c2w, s2w, ar, ai);
        const V r = hr, m = hi;
        hr = r * ar - m * ai;
        hi = r * ai + m * ar;
      }
    }
    const V a = (hr * load(hre_p) - hi * load(him_p)) * load(w_p);
    const V t = hr * load(xre_p) - hi * load(xim_p);
    __builtin_memcpy(along, &a, sizeof a);
    __builtin_memcpy(turned, &t, sizeof t);
  }

  static void run(const BandArrays& b, std::size_t first, std::size_t count, const SectionTerms& s, float* along,
                  float* turned) {
    std::size_t j = 0;
    for (; j + W <= count; j += W) {
      const std::size_t k = first + j;
      terms(b.cos_w + k, b.sin_w + k, b.cos_2w + k, b.sin_2w + k, b.coherent_re + k, b.coherent_im + k, b.weight + k,
            b.cross_re + k, b.cross_im + k, s, along + j, turned + j);
    }
    if (j == count) return;
    // The last few bands through the same lanes, padded with the angle 0 and zero spectra.
    float in[9][W], out_a[W], out_t[W];
    const float* src[9] = {b.cos_w,       b.sin_w,  b.cos_2w,   b.sin_2w,  b.coherent_re,
                           b.coherent_im, b.weight, b.cross_re, b.cross_im};
    const float pad[9] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::size_t left = count - j;
    for (int a = 0; a < 9; ++a)
      for (std::size_t l = 0; l < static_cast<std::size_t>(W); ++l)
        in[a][l] = l < left ? src[a][first + j + l] : pad[a];
    terms(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], s, out_a, out_t);
    for (std::size_t l = 0; l < left; ++l) {
      along[j + l] = out_a[l];
      turned[j + l] = out_t[l];
    }
  }
};

}  // namespace
}  // namespace tessel
