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
  static void store(float* p, V v) { __builtin_memcpy(p, &v, sizeof v); }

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

  // The band inputs of one vector of W bands.
  struct Inputs {
    const float *cw, *sw, *c2w, *s2w, *cre, *cim, *w, *xre, *xim;
  };

  static Inputs offset(const BandArrays& b, std::size_t k) {
    return {b.cos_w + k,       b.sin_w + k,  b.cos_2w + k,   b.sin_2w + k,  b.coherent_re + k,
            b.coherent_im + k, b.weight + k, b.cross_re + k, b.cross_im + k};
  }

  // Bands go CHUNK at a time. Each section runs over all of a chunk's bands before the next one
  // starts, so the vectors of one pass never wait on each other and the divider stays busy.
  static constexpr std::size_t CHUNK = 64;

  static void run(const BandArrays& b, const SectionTerms& sec, float& sum, float* turned) {
    const std::size_t count = b.count;
    if (count == 0) return;
    // The last few bands through the same lanes, padded with the angle 0 and zero spectra.
    const std::size_t full = count / W;
    float tail[9][W];
    Inputs tail_in{};
    if (full * W < count) {
      const Inputs src = offset(b, full * W);
      const float* rows[9] = {src.cw, src.sw, src.c2w, src.s2w, src.cre, src.cim, src.w, src.xre, src.xim};
      const float pad[9] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
      const std::size_t left = count - full * W;
      for (int a = 0; a < 9; ++a)
        for (std::size_t l = 0; l < static_cast<std::size_t>(W); ++l) tail[a][l] = l < left ? rows[a][l] : pad[a];
      tail_in = {tail[0], tail[1], tail[2], tail[3], tail[4], tail[5], tail[6], tail[7], tail[8]};
    }

    // Locals the compiler can keep in registers: nothing stored through `turned` can change them.
    float s = sum;
    std::size_t run = 0;  // with runs: the run the next band belongs to
    std::uint32_t r = b.run_count > 0 ? b.runs[0].report_band : b.report_band[0];
    float t = turned[r];
    alignas(32) float h_re[CHUNK], h_im[CHUNK];
    for (std::size_t first = 0; first < count; first += CHUNK) {
      const std::size_t n = count - first < CHUNK ? count - first : CHUNK;
      const std::size_t v0 = first / W, vectors = (n + W - 1) / W;
      auto in = [&](std::size_t v) { return v0 + v < full ? offset(b, (v0 + v) * W) : tail_in; };
      // H, the product of the sections, one section at a time over the chunk.
      if (sec.count == 0) {
        for (std::size_t v = 0; v < vectors; ++v) {
          store(h_re + v * W, V{} + 1.0f);
          store(h_im + v * W, V{});
        }
      } else {
        for (std::size_t v = 0; v < vectors; ++v) {
          const Inputs x = in(v);
          V re, im;
          section(sec.a1[0], sec.a2[0], load(x.cw), load(x.sw), load(x.c2w), load(x.s2w), re, im);
          store(h_re + v * W, re);
          store(h_im + v * W, im);
        }
      }
      for (std::size_t i = 1; i < sec.count; ++i) {
        const float a1 = sec.a1[i], a2 = sec.a2[i];
        for (std::size_t v = 0; v < vectors; ++v) {
          const Inputs x = in(v);
          V ar, ai;
          section(a1, a2, load(x.cw), load(x.sw), load(x.c2w), load(x.s2w), ar, ai);
          const V hr = load(h_re + v * W), hi = load(h_im + v * W);
          store(h_re + v * W, hr * ar - hi * ai);
          store(h_im + v * W, hr * ai + hi * ar);
        }
      }
      // The two terms of every band, in place of H: Re(H·coherent)·weight and Re(H·cross).
      float* along = h_re;
      float* turn = h_im;
      for (std::size_t v = 0; v < vectors; ++v) {
        const Inputs x = in(v);
        const V hr = load(h_re + v * W), hi = load(h_im + v * W);
        store(along + v * W, (hr * load(x.cre) - hi * load(x.cim)) * load(x.w));
        store(turn + v * W, hr * load(x.xre) - hi * load(x.xim));
      }
      // The serial part, band by band in order: s over all bands, and t the running sum of the
      // report band, put back into its slot when the report band changes.
      if (b.run_count > 0) {
        // Report bands in runs known beforehand: no test per band.
        std::size_t j = 0;
        while (j < n) {
          const std::size_t run_end = b.runs[run].end - first;
          const std::size_t end = run_end < n ? run_end : n;
          for (; j < end; ++j) {
            s += along[j];
            t += turn[j];
          }
          if (j == run_end && run + 1 < b.run_count) {
            turned[r] = t;
            r = b.runs[++run].report_band;
            t = turned[r];
          }
        }
      } else {
        const std::uint32_t* rb = b.report_band + first;
        for (std::size_t j = 0; j < n; ++j) {
          s += along[j];
          if (rb[j] != r) {
            turned[r] = t;
            r = rb[j];
            t = turned[r];
          }
          t += turn[j];
        }
      }
    }
    turned[r] = t;
    sum = s;
  }
};

}  // namespace
}  // namespace tessel
