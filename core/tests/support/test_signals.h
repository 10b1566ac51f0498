// Test material the tests make themselves: bass-like tones, noises and a plucked note, plus the
// operations the tests apply to one layer (an allpass chain, a delay, an inversion).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/chain.h"

namespace tessel::testing {

// Deterministic uniform noise in [-1, 1).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  float next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// A sawtooth at f0 with its harmonics (amplitude 1/h), peak `level`, plus white noise at `noise` times
// that level.
std::vector<float> sawtooth(float f0, float fs, std::size_t frames, float level = 0.3f, float noise = 0.01f,
                            std::uint32_t seed = 1);

// White noise filtered to roughly lo..hi Hz by a few one-pole stages.
std::vector<float> band_noise(float lo, float hi, float fs, std::size_t frames, float level, std::uint32_t seed);

// A plucked note: harmonics of f0 decaying with time, re-struck every `period` seconds.
std::vector<float> plucked(float f0, float fs, std::size_t frames, float period = 0.5f, float level = 0.4f);

// The signal through the alignment chain (what Tessel itself plays for that fit).
std::vector<float> through_chain(const std::vector<float>& x, const Fit& fit, float fs);

// The signal delayed by whole samples (zeros in front), same length.
std::vector<float> delayed(const std::vector<float>& x, std::size_t samples);

std::vector<float> inverted(const std::vector<float>& x);

// RMS of x[from..], or of a + b there.
double rms(const std::vector<float>& x, std::size_t from = 0);
double rms_sum(const std::vector<float>& a, const std::vector<float>& b, std::size_t from = 0);

// 20·log10 of an amplitude ratio.
double db(double ratio);

}  // namespace tessel::testing
