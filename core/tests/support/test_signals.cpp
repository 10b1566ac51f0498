/*
 * Generates repeatable test tones and noise, and applies simple operations to whole buffers. The
 * generators compute sample by sample from a phase, a time or a seeded Noise, so equal arguments
 * give equal signals. The operations return a new buffer as long as their input, and the level
 * functions reduce buffers to one number, optionally skipping a lead-in.
 */
#include "test_signals.h"

#include <cmath>
#include <numbers>

namespace tessel::testing {

std::vector<float> sawtooth(float f0, float fs, std::size_t frames, float level, float noise, std::uint32_t seed) {
  // A naive ramp with its jumps smoothed by a two-sample polynomial (PolyBLEP): nearly band-limited,
  // and cheap enough for seconds of audio.
  std::vector<float> x(frames, 0.0f);
  Noise n(seed);
  // Cycles per sample; f0 has to stay below fs, because the wrap at the end of the loop subtracts
  // only one cycle.
  const double step = f0 / fs;
  double phase = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    double v = 2.0 * phase - 1.0;
    // The first sample after the jump. At phase 0 the ramp's -1 is corrected to 0, and the
    // correction fades to nothing one step later.
    if (phase < step) {
      const double t = phase / step;
      v -= t + t - t * t - 1.0;
    } else if (phase > 1.0 - step) {
      // The mirror image before the jump: t runs from -1 (no correction) to 0, where the ramp's 1
      // is also brought to 0, so both sides meet.
      const double t = (phase - 1.0) / step;
      v -= t * t + t + t + 1.0;
    }
    x[i] = static_cast<float>(level * v) + level * noise * n.next();
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
  return x;
}

std::vector<float> band_noise(float lo, float hi, float fs, std::size_t frames, float level, std::uint32_t seed) {
  std::vector<float> x(frames);
  Noise n(seed);
  // Two high-pass and two low-pass one-pole stages.
  const double a_hp = std::exp(-2 * std::numbers::pi * lo / fs);
  const double a_lp = std::exp(-2 * std::numbers::pi * hi / fs);
  double hp1 = 0, hp1_in = 0, hp2 = 0, hp2_in = 0, lp1 = 0, lp2 = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double in = n.next();
    // Each stage needs its previous input, so hp1_in and hp2_in are overwritten only after their
    // stage has used them.
    hp1 = a_hp * (hp1 + in - hp1_in);
    hp1_in = in;
    hp2 = a_hp * (hp2 + hp1 - hp2_in);
    hp2_in = hp1;
    lp1 = (1 - a_lp) * hp2 + a_lp * lp1;
    lp2 = (1 - a_lp) * lp1 + a_lp * lp2;
    x[i] = static_cast<float>(level * 3.0 * lp2);
  }
  return x;
}

std::vector<float> plucked(float f0, float fs, std::size_t frames, float period, float level) {
  std::vector<float> x(frames);
  // Has to be at least 1, as it is the divisor of the remainder below. At 48 kHz, 0.5 s gives
  // 24000, so t restarts from 0 at sample 24000.
  const auto strike = static_cast<std::size_t>(period * fs);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i % strike) / fs;
    double v = 0;
    for (int h = 1; h <= 24 && h * f0 < 0.45 * fs; ++h)
      v += std::exp(-t * (3.0 + 1.5 * h)) * std::sin(2 * std::numbers::pi * f0 * h * t + 0.3 * h) / h;
    x[i] = static_cast<float>(level * v);
  }
  return x;
}

std::vector<float> through_chain(const std::vector<float>& x, const Fit& fit, float fs) {
  // A new chain for each call, so no filter state carries over from one signal to the next.
  AlignmentChain chain;
  chain.build(fit, fs);
  std::vector<float> y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = chain.process(0, x[i]);
  return y;
}

std::vector<float> delayed(const std::vector<float>& x, std::size_t samples) {
  std::vector<float> y(x.size(), 0.0f);
  // A delay as long as the signal or longer skips the loop and leaves only zeros.
  for (std::size_t i = samples; i < x.size(); ++i) y[i] = x[i - samples];
  return y;
}

std::vector<float> inverted(const std::vector<float>& x) {
  std::vector<float> y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = -x[i];
  return y;
}

double rms(const std::vector<float>& x, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
  // The size test also keeps the unsigned subtraction from wrapping when from lies past the end;
  // the result is then 0.
  return x.size() > from ? std::sqrt(sum / double(x.size() - from)) : 0.0;
}

// b must be at least as long as a, whose length sets the range.
double rms_sum(const std::vector<float>& a, const std::vector<float>& b, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < a.size(); ++i) {
    const double v = double(a[i]) + b[i];
    sum += v * v;
  }
  return a.size() > from ? std::sqrt(sum / double(a.size() - from)) : 0.0;
}

// A ratio of 2 gives 6.02 dB; 0 gives minus infinity.
double db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace tessel::testing
