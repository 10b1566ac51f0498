/*
 * Turns a fit into second-order allpass sections that change phase and leave level alone. The
 * chain build and the frequency response both pass through sanitise and then allpass_coefficients,
 * so the two share the same limits and the same 32-bit rounding. Building a chain also empties its
 * filter state.
 */
#include "chain.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {
// NaN or infinity becomes 1000 Hz, or fmax where that is lower; at 48000 Hz sanitise passes an
// fmax of 21600.
float clamp_fc(float fc, float fmax) {
  return std::isfinite(fc) ? std::min(fmax, std::max(30.0f, fc)) : std::min(fmax, 1000.0f);
}
float clamp_q(float q) { return std::isfinite(q) ? std::min(4.0f, std::max(0.2f, q)) : 0.7f; }
}  // namespace

Fit sanitise(const Fit& fit, float fs) {
  Fit out = fit;
  out.count = std::min<std::uint64_t>(fit.count, MAX_SECTIONS);
  const float fmax = 0.45f * fs;
  for (auto& s : out.sections) {
    s.fc = clamp_fc(s.fc, fmax);
    s.q = clamp_q(s.q);
  }
  return out;
}

AllpassCoefficients allpass_coefficients(float fc, float q, float fs) {
  const float f = std::min(0.45f * fs, std::max(30.0f, fc));
  const float r = std::min(4.0f, std::max(0.2f, q));
  const float w0 = f * 6.2831855f / fs;
  const float s = std::sin(w0);
  const float c = std::cos(w0);
  const float alpha = s / (2.0f * r);
  // With fc at fs/4 and q at 0.5, alpha is 1 and both coefficients come out near 0, leaving a
  // two-sample delay.
  return {(-2.0f * c) / (1.0f + alpha), (1.0f - alpha) / (1.0f + alpha)};
}

ChainCoefficients chain_coefficients(const Fit& fit, float fs) {
  ChainCoefficients out;
  out.fit = sanitise(fit, fs);
  out.gain = out.fit.flip ? -1.0f : 1.0f;
  out.count = static_cast<std::size_t>(out.fit.count);
  for (std::size_t k = 0; k < out.count; ++k) {
    const auto c = allpass_coefficients(out.fit.sections[k].fc, out.fit.sections[k].q, fs);
    out.a1[k] = c.a1;
    out.a2[k] = c.a2;
  }
  return out;
}

void AlignmentChain::build(const Fit& fit, float fs) {
  c_ = chain_coefficients(fit, fs);
  clear_state();
}

void AlignmentChain::clear_state() { state_ = {}; }

std::complex<double> transfer_function(const Fit& fit, float fs, double w) {
  const Fit f = sanitise(fit, fs);
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> h = f.flip ? -1.0 : 1.0;
  for (std::size_t k = 0; k < f.count; ++k) {
    const auto c = allpass_coefficients(f.sections[k].fc, f.sections[k].q, fs);
    const double a1 = c.a1;
    const double a2 = c.a2;
    // The numerator is the denominator with its coefficients reversed, so each factor has
    // magnitude 1 and only turns the phase.
    h *= (a2 + a1 * z1 + z2) / (1.0 + a1 * z1 + a2 * z2);
  }
  return h;
}

}  // namespace tessel
