// The band-terms loop written once for W float lanes (GCC vector extensions), included by one source
// file per instruction set. Everything here has internal linkage and uses no library code, so each
// file gets its own copy compiled for its own instruction set and no copy can stand in for another.
// Each lane repeats the scalar formula's operations in the scalar order; with contraction off no
// multiply-add is fused, so every lane gives the bits the scalar formula gives.
#pragma once

#include "band_sums.h"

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

  // Re(H·coherent)·weight and Re(H·cross) of W bands from the given band arrays (already offset).
  static void terms(const float* cw_p, const float* sw_p, const float* c2w_p, const float* s2w_p, const float* hre_p,
                    const float* him_p, const float* w_p, const float* xre_p, const float* xim_p, const SectionTerms& s,
                    V& along, V& turned) {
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
    along = (hr * load(hre_p) - hi * load(him_p)) * load(w_p);
    turned = hr * load(xre_p) - hi * load(xim_p);
  }

  // The serial part, band by band in order, right after the lanes that feed it so the two overlap:
  // s over all bands, and the running report band's sum t, put back into its slot when the report
  // band changes.
  __attribute__((always_inline)) static void add(const V& along, const V& turned_v, const std::uint32_t* rb,
                                                 std::size_t lanes, float& s, std::uint32_t& r, float& t,
                                                 float* turned) {
    float a[W], u[W];
    __builtin_memcpy(a, &along, sizeof a);
    __builtin_memcpy(u, &turned_v, sizeof u);
    for (std::size_t l = 0; l < lanes; ++l) {
      s += a[l];
      if (rb[l] != r) {
        turned[r] = t;
        r = rb[l];
        t = turned[r];
      }
      t += u[l];
    }
  }

  static void run(const BandArrays& b, const SectionTerms& sec, float& sum, float* turned) {
    const std::size_t count = b.count;
    if (count == 0) return;
    // Locals the compiler can keep in registers: nothing stored through `turned` can change them.
    float s = sum;
    std::uint32_t r = b.report_band[0];
    float t = turned[r];
    std::size_t k = 0;
    for (; k + W <= count; k += W) {
      V along, turn;
      terms(b.cos_w + k, b.sin_w + k, b.cos_2w + k, b.sin_2w + k, b.coherent_re + k, b.coherent_im + k, b.weight + k,
            b.cross_re + k, b.cross_im + k, sec, along, turn);
      add(along, turn, b.report_band + k, W, s, r, t, turned);
    }
    if (k < count) {
      // The last few bands through the same lanes, padded with the angle 0 and zero spectra.
      float in[9][W];
      const float* src[9] = {b.cos_w,       b.sin_w,  b.cos_2w,   b.sin_2w,  b.coherent_re,
                             b.coherent_im, b.weight, b.cross_re, b.cross_im};
      const float pad[9] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
      const std::size_t left = count - k;
      for (int a = 0; a < 9; ++a)
        for (std::size_t l = 0; l < static_cast<std::size_t>(W); ++l) in[a][l] = l < left ? src[a][k + l] : pad[a];
      V along, turn;
      terms(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], sec, along, turn);
      add(along, turn, b.report_band + k, left, s, r, t, turned);
    }
    turned[r] = t;
    sum = s;
  }
};

}  // namespace
}  // namespace tessel
