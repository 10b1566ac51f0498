/*
 * Evaluates a fit at one frequency, as a complex response or as a delay in seconds. Both functions
 * turn the frequency into an angle, take its sines and cosines once, and rebuild each used
 * section's coefficients from fc, q and the sample rate. The response multiplies the sections
 * together, the delay adds them up.
 */
#include "allpass_response.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessel {

namespace {
// The minimum is taken in 64 bits, so a huge count is cut to 4 before the cast could narrow it.
std::size_t used_sections(const Fit& fit) { return static_cast<std::size_t>(std::min<std::uint64_t>(fit.count, 4)); }

inline std::complex<float> cmul(std::complex<float> a, std::complex<float> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
}  // namespace

std::complex<float> chain_response(const Fit& fit, float f, float sample_rate) {
  const float w = 6.2831855f * f / sample_rate;
  const float cw = std::cos(w), sw = std::sin(w), c2w = std::cos(2.0f * w), s2w = std::sin(2.0f * w);
  // The polarity as the complex value (±1, +0), so a flipped fit without sections reads +180 degrees.
  std::complex<float> h{fit.flip ? -1.0f : 1.0f, 0.0f};
  for (std::size_t i = 0; i < used_sections(fit); ++i) {
    const auto c = section_coefficients(fit.sections[i].fc, fit.sections[i].q, sample_rate);
    h = cmul(h, evaluate_section(c, cw, sw, c2w, s2w));
  }
  return h;
}

float group_delay(const Fit& fit, float f, float sample_rate) {
  const float w = 6.2831855f * f / sample_rate;
  const float cw = std::cos(w), sw = std::sin(w), c2w = std::cos(2.0f * w), s2w = std::sin(2.0f * w);
  float samples = 0.0f;
  for (std::size_t i = 0; i < used_sections(fit); ++i) {
    const auto c = section_coefficients(fit.sections[i].fc, fit.sections[i].q, sample_rate);
    // D = 1 + a1·e^(-jw) + a2·e^(-j2w) and its derivative by w, -j·a1·e^(-jw) - 2j·a2·e^(-j2w).
    const float dr = 1.0f + c.a1 * cw + c.a2 * c2w;
    const float di = -(c.a1 * sw + c.a2 * s2w);
    const float dpr = -(c.a1 * sw) - 2.0f * c.a2 * s2w;
    const float dpi = -(c.a1 * cw) - 2.0f * c.a2 * c2w;
    // Im(D'·conj(D)) = Im D'·Re D - Re D'·Im D.
    const float im = dpi * dr - dpr * di;
    // The phase of e^(-j2w)·conj(D)/D is -2w - 2·arg D, so its delay is 2 plus twice the slope of
    // arg D, which is im/|D|². With a1 = a2 = 0, im is 0 and the section delays by 2 samples.
    samples += 2.0f + 2.0f * im / (dr * dr + di * di);
  }
  return (1.0f / sample_rate) * samples;
}

}  // namespace tessel
