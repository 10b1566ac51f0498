/*
 * Synthesises bass layers and processes them into named pairs for judging alignment. The Biquad
 * factories turn a frequency and Q into normalised coefficients, filtered runs a signal through a
 * cascade of them, and zero_phase runs that cascade in both directions. bass_riff makes the raw
 * notes, and quality_pairs combines it all, with the standard riff as at least one source of each
 * pair. The noise seed is fixed, so equal arguments give equal audio.
 */
#include "layer_pairs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/tests/support/test_signals.h"

namespace tessel::testing {

namespace {

struct Cookbook {
  double cos_w, alpha;
};

// fc has to lie between 0 and fs / 2, where sin(w) and so alpha are positive. A higher q makes
// alpha smaller and the resonance narrower.
Cookbook cookbook(double fc, double q, double fs) {
  const double w = 2 * std::numbers::pi * fc / fs;
  return {std::cos(w), std::sin(w) / (2 * q)};
}

}  // namespace

Biquad Biquad::highpass(double fc, double q, double fs) {
  const auto [c, a] = cookbook(fc, q, fs);
  // Every coefficient is divided by a0, because operator() has no a0 term and takes it to be 1.
  const double a0 = 1 + a;
  Biquad b;
  b.b0_ = (1 + c) / 2 / a0;
  b.b1_ = -(1 + c) / a0;
  b.b2_ = (1 + c) / 2 / a0;
  b.a1_ = -2 * c / a0;
  b.a2_ = (1 - a) / a0;
  return b;
}

Biquad Biquad::lowpass(double fc, double q, double fs) {
  const auto [c, a] = cookbook(fc, q, fs);
  const double a0 = 1 + a;
  Biquad b;
  b.b0_ = (1 - c) / 2 / a0;
  b.b1_ = (1 - c) / a0;
  b.b2_ = (1 - c) / 2 / a0;
  b.a1_ = -2 * c / a0;
  b.a2_ = (1 - a) / a0;
  return b;
}

Biquad Biquad::peaking(double fc, double q, double gain_db, double fs) {
  const auto [c, a] = cookbook(fc, q, fs);
  // Divided by 40, not 20, because g enters both numerator and denominator and the gain at fc is g
  // squared: 6 dB gives g = 1.41 and a gain of 2.0.
  const double g = std::pow(10.0, gain_db / 40);
  const double a0 = 1 + a / g;
  Biquad b;
  b.b0_ = (1 + a * g) / a0;
  b.b1_ = -2 * c / a0;
  b.b2_ = (1 - a * g) / a0;
  b.a1_ = -2 * c / a0;
  b.a2_ = (1 - a / g) / a0;
  return b;
}

Biquad Biquad::allpass(double fc, double q, double fs) {
  const auto [c, a] = cookbook(fc, q, fs);
  const double a0 = 1 + a;
  Biquad b;
  b.b0_ = (1 - a) / a0;
  b.b1_ = -2 * c / a0;
  // The numerator is the denominator in reverse order (b0 = a2, b1 = a1, b2 = 1), which keeps the
  // magnitude at 1 for all frequencies and changes only the phase.
  b.b2_ = 1;
  b.a1_ = -2 * c / a0;
  b.a2_ = (1 - a) / a0;
  return b;
}

double Biquad::operator()(double x) {
  const double y = b0_ * x + z1_;
  // z1_ takes the z2_ of the previous sample, so it has to be updated before z2_ is overwritten.
  z1_ = b1_ * x - a1_ * y + z2_;
  z2_ = b2_ * x - a2_ * y;
  return y;
}

// The stages are taken by value: their state advances in this copy, and the caller's filters stay
// as they were.
std::vector<float> filtered(const std::vector<float>& x, std::vector<Biquad> stages) {
  std::vector<float> y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    double v = x[i];
    for (Biquad& s : stages) v = s(v);
    y[i] = static_cast<float>(v);
  }
  return y;
}

std::vector<float> zero_phase(const std::vector<float>& x, const std::vector<Biquad>& stages) {
  std::vector<float> forward = filtered(x, stages);
  std::reverse(forward.begin(), forward.end());
  // This pass starts from the same filter state as the first, since filtered works on a copy.
  // Ringing beyond either end of the buffer is cut off.
  std::vector<float> back = filtered(forward, stages);
  std::reverse(back.begin(), back.end());
  return back;
}

std::vector<float> bass_riff(float fs, std::size_t frames, const std::vector<float>& notes, float note, int harmonics,
                             float level) {
  std::vector<float> x(frames, 0.0f);
  // Has to come to at least one sample, since the loop below advances by it; 0.5 s at 48 kHz is
  // 24000. notes must not be empty either.
  const auto length = static_cast<std::size_t>(note * fs);
  Noise pick(17);
  for (std::size_t start = 0, k = 0; start < frames; start += length, ++k) {
    const double f0 = notes[k % notes.size()];
    for (std::size_t i = 0; i < length && start + i < frames; ++i) {
      const double t = static_cast<double>(i) / fs;
      // A plucked string: a 2 ms rise, higher harmonics dying faster, released at the note's end.
      const double rise = 1 - std::exp(-t / 0.002);
      // A linear fall over the last 10 ms: at 48 kHz the last sample of a note is at 1/480.
      const double release = std::min(1.0, (static_cast<double>(length - i)) / (0.01 * fs));
      double v = 0;
      // Harmonics at or above 0.45 fs are left out, so none folds back below fs / 2.
      for (int h = 1; h <= harmonics && h * f0 < 0.45 * fs; ++h)
        v += std::exp(-t * (2.0 + 2.0 * h)) * std::sin(2 * std::numbers::pi * f0 * h * t + 0.4 * h) / h;
      // The pick's click: 3 ms of noise at the attack.
      if (harmonics > 1 && t < 0.003) v += 0.15 * pick.next() * (1 - t / 0.003);
      x[start + i] = static_cast<float>(level * rise * release * v);
    }
  }
  return x;
}

std::vector<float> standard_riff(float fs, std::size_t frames) {
  return bass_riff(fs, frames, {55.0f, 65.4f, 73.4f, 82.4f});
}

std::vector<LayerPair> quality_pairs(float fs, float seconds) {
  const auto n = static_cast<std::size_t>(fs * seconds);
  const std::vector<float> riff = standard_riff(fs, n);
  std::vector<LayerPair> pairs;
  pairs.push_back(
      {"allpass-on-main", filtered(riff, {Biquad::allpass(90, 0.8, fs), Biquad::allpass(450, 1.2, fs)}), riff});
  // An amp and cabinet: a tightening high-pass, scooped mids, a presence lift, the speaker's roll-off.
  pairs.push_back({"di-vs-amp", riff,
                   filtered(riff, {Biquad::highpass(70, 0.7, fs), Biquad::peaking(400, 1.0, -5, fs),
                                   Biquad::peaking(1500, 1.2, 6, fs), Biquad::lowpass(3500, 0.7, fs)})});
  // Delaying the main layer puts the sidechain ahead: 48 samples at 48 kHz.
  pairs.push_back({"sidechain-early", delayed(riff, static_cast<std::size_t>(std::lround(0.001 * fs))), riff});
  pairs.push_back({"unrelated", riff, bass_riff(fs, n, {61.7f, 69.3f, 92.5f}, 0.37f)});
  pairs.push_back({"crossover", bass_riff(fs, n, {55.0f, 65.4f, 73.4f, 82.4f}, 0.5f, 1),
                   filtered(riff, {Biquad::highpass(100, 0.7071, fs)})});
  // The same low cut twice: once as it comes, once forwards and backwards (the same magnitude, no phase).
  const Biquad cut = Biquad::highpass(80, 0.7071, fs);
  pairs.push_back({"minphase-vs-linear", filtered(riff, {cut, cut}), zero_phase(riff, {cut})});
  return pairs;
}

}  // namespace tessel::testing
