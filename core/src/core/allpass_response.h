// The alignment as the analysis sees it: allpass section coefficients, a section's response at an angle
// given by its sines and cosines, the chain's response and its group delay, all in single precision.
#pragma once

#include <complex>

#include "chain.h"

namespace tessel {

// [any-thread] (a1, a2) of the section at fc, q for the sample rate, fc held to 30 Hz..0.45·sr and q to
// 0.2..4: the coefficients the audio path's chain uses.
inline AllpassCoefficients section_coefficients(float fc, float q, float sample_rate) {
  return allpass_coefficients(fc, q, sample_rate);
}

// One section at angle w, from cos w, sin w, cos 2w, sin 2w: A = e^(-j2w)·conj(D)/D with
// D = 1 + a1·e^(-jw) + a2·e^(-j2w). Written on plain floats so loops over many angles vectorise.
inline void section_response(float a1, float a2, float cos_w, float sin_w, float cos_2w, float sin_2w, float& re,
                             float& im) {
  const float dr = 1.0f + a1 * cos_w + a2 * cos_2w;
  const float x = a1 * sin_w + a2 * sin_2w;
  const float den = dr * dr + x * x;
  const float r = (dr * dr - x * x) / den;
  const float p = 2.0f * dr * x / den;
  re = r * cos_2w + p * sin_2w;
  im = p * cos_2w - r * sin_2w;
}

// [any-thread]
inline std::complex<float> evaluate_section(AllpassCoefficients c, float cos_w, float sin_w, float cos_2w,
                                            float sin_2w) {
  float re, im;
  section_response(c.a1, c.a2, cos_w, sin_w, cos_2w, sin_2w, re, im);
  return {re, im};
}

// [any-thread] H(f) of a fit: its polarity times the product of its used sections (at most four).
std::complex<float> chain_response(const Fit& fit, float f, float sample_rate);

// [any-thread] Group delay of the fit's sections at f in seconds; the polarity adds nothing.
float group_delay(const Fit& fit, float f, float sample_rate);

}  // namespace tessel
