/*
 * Runs whole blocks of two channels through the allpass sections, choosing a loop compiled for the
 * section count. Filter state lives in z1_ and z2_ between blocks, so consecutive calls continue
 * one signal until build or clear_state zeroes it.
 */
#include "stereo_chain.h"

namespace tessel {

void StereoChain::build(const Fit& fit, float fs) {
  c_ = chain_coefficients(fit, fs);
  clear_state();
}

template <std::size_t N>
void StereoChain::run(const float* x0, const float* x1, float* y0, float* y1, std::size_t n) {
  __m128d z1[N], z2[N], a1[N], a2[N];
  for (std::size_t k = 0; k < N; ++k) {
    z1[k] = z1_[k];
    z2[k] = z2_[k];
    a1[k] = _mm_set1_pd(c_.a1[k]);
    a2[k] = _mm_set1_pd(c_.a2[k]);
  }
  const float g = c_.gain;
  for (std::size_t j = 0; j < n; ++j) {
    // _mm_set_pd takes the high lane first, so x1 lands in lane 1. The gain is applied in float
    // before widening, as process does, to keep the results identical.
    __m128d v = _mm_set_pd(static_cast<double>(x1[j] * g), static_cast<double>(x0[j] * g));
    for (std::size_t k = 0; k < N; ++k) {
      // The order matters: y needs the old z1, the new z1 needs the old z2, and z2 is replaced
      // last.
      const __m128d y = _mm_add_pd(_mm_mul_pd(a2[k], v), z1[k]);
      z1[k] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(a1[k], v), _mm_mul_pd(a1[k], y)), z2[k]);
      z2[k] = _mm_sub_pd(v, _mm_mul_pd(a2[k], y));
      v = y;
    }
    const __m128 out = _mm_cvtpd_ps(v);
    y0[j] = _mm_cvtss_f32(out);
    y1[j] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
  }
  for (std::size_t k = 0; k < N; ++k) {
    z1_[k] = z1[k];
    z2_[k] = z2[k];
  }
}

void StereoChain::process_block(const float* x0, const float* x1, float* y0, float* y1, std::size_t n) {
  switch (c_.count) {
    case 0:
      for (std::size_t j = 0; j < n; ++j) {
        y0[j] = x0[j] * c_.gain;
        y1[j] = x1[j] * c_.gain;
      }
      break;
    case 1: run<1>(x0, x1, y0, y1, n); break;
    case 2: run<2>(x0, x1, y0, y1, n); break;
    case 3: run<3>(x0, x1, y0, y1, n); break;
    default: run<4>(x0, x1, y0, y1, n); break;
  }
}

void StereoChain::clear_state() {
  for (std::size_t k = 0; k < MAX_SECTIONS; ++k) {
    z1_[k] = _mm_setzero_pd();
    z2_[k] = _mm_setzero_pd();
  }
}

}  // namespace tessel
