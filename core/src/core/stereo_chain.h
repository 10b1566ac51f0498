// The alignment chain as the engine runs it: both channels of a frame together, one channel per
// lane of a packed pair of doubles. Each lane does the operations of AlignmentChain::process in the
// same order (no fused multiply-add), so the output is the scalar chain's, bit for bit.
#pragma once

#include <emmintrin.h>

#include "chain.h"

namespace tessel {

class StereoChain {
 public:
  // [audio-thread] Replace the content by the chain made from fit at fs (as AlignmentChain::build);
  // clears the state. Never allocates.
  void build(const Fit& fit, float fs);
  // [audio-thread] Clear both channels' filter state, keeping the coefficients.
  void clear_state();

  // [audio-thread] One frame: x0 through channel 0 and x1 through channel 1. A mono engine passes 0
  // as x1, which leaves channel 1 silent.
  void process(float x0, float x1, float& y0, float& y1) {
    const float u0 = x0 * c_.gain;
    const float u1 = x1 * c_.gain;
    if (c_.count == 0) {
      y0 = u0;
      y1 = u1;
      return;
    }
    __m128d v = _mm_set_pd(static_cast<double>(u1), static_cast<double>(u0));
    for (std::size_t k = 0; k < c_.count; ++k) {
      const __m128d a1 = _mm_set1_pd(c_.a1[k]);
      const __m128d a2 = _mm_set1_pd(c_.a2[k]);
      const __m128d y = _mm_add_pd(_mm_mul_pd(a2, v), z1_[k]);
      z1_[k] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(a1, v), _mm_mul_pd(a1, y)), z2_[k]);
      z2_[k] = _mm_sub_pd(v, _mm_mul_pd(a2, y));
      v = y;
    }
    const __m128 out = _mm_cvtpd_ps(v);
    y0 = _mm_cvtss_f32(out);
    y1 = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
  }

  // [audio-thread] n frames: x0[j] through channel 0 and x1[j] through channel 1, as n calls of
  // process, with the state held in registers for the whole run.
  void process_block(const float* x0, const float* x1, float* y0, float* y1, std::size_t n);

  const Fit& fit() const { return c_.fit; }
  float gain() const { return c_.gain; }

 private:
  template <std::size_t N>
  void run(const float* x0, const float* x1, float* y0, float* y1, std::size_t n);

  __m128d z1_[MAX_SECTIONS];  // lane 0 channel 0, lane 1 channel 1
  __m128d z2_[MAX_SECTIONS];
  ChainCoefficients c_;
};

}  // namespace tessel
