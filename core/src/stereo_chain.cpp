/*
 * Prepares the two-channel chain: coefficients come from the sanitised fit, not the caller's, and
 * the state is zeroed because it belonged to the previous coefficients.
 */
#include "stereo_chain.h"

namespace tessel {

void StereoChain::build(const Fit& fit, float fs) {
  fit_ = sanitise(fit, fs);
  gain_ = fit_.flip ? -1.0f : 1.0f;
  count_ = static_cast<std::size_t>(fit_.count);
  for (std::size_t k = 0; k < count_; ++k) {
    const auto c = allpass_coefficients(fit_.sections[k].fc, fit_.sections[k].q, fs);
    a1_[k] = c.a1;
    a2_[k] = c.a2;
  }
  clear_state();
}

void StereoChain::clear_state() {
  for (std::size_t k = 0; k < MAX_SECTIONS; ++k) {
    z1_[k] = _mm_setzero_pd();
    z2_[k] = _mm_setzero_pd();
  }
}

}  // namespace tessel
