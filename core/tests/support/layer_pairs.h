// Pairs of bass layers made the way producers make them: one riff and a copy of it through the
// ordinary processing a mix puts on a layer (an allpass, an amp-like EQ chain, a short delay, a
// crossover, a linear-phase low cut), plus the filters that make them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessel::testing {

// One biquad in 64-bit (direct form II transposed), with the cookbook designs a mix uses.
class Biquad {
 public:
  static Biquad highpass(double fc, double q, double fs);
  static Biquad lowpass(double fc, double q, double fs);
  static Biquad peaking(double fc, double q, double gain_db, double fs);
  static Biquad allpass(double fc, double q, double fs);
  double operator()(double x);

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// x through the biquads in order.
std::vector<float> filtered(const std::vector<float>& x, std::vector<Biquad> stages);

// x through the biquads forwards and then backwards: no phase at all, the magnitude squared (what a
// linear-phase EQ does once the host has compensated its latency).
std::vector<float> zero_phase(const std::vector<float>& x, const std::vector<Biquad>& stages);

// A bass riff: plucked harmonic notes with a short attack, one every `note` seconds, cycling through
// `notes` (Hz). `harmonics` 1 gives a sine sub with the same envelopes.
std::vector<float> bass_riff(float fs, std::size_t frames, const std::vector<float>& notes, float note = 0.5f,
                             int harmonics = 24, float level = 0.4f);

// The riff most pairs are made from: A1, C2, D2, E2 (inside the default Low).
std::vector<float> standard_riff(float fs, std::size_t frames);

struct LayerPair {
  std::string name;
  std::vector<float> main;  // the layer Tessel sits on
  std::vector<float> side;  // the layer on the sidechain
};

// The pairs Tessel's alignment quality is judged on, `seconds` long at fs:
//   allpass-on-main   the main layer through two allpass sections (90 Hz Q 0.8, 450 Hz Q 1.2)
//   di-vs-amp         a DI on Tessel, a copy through an amp-like EQ chain on the sidechain
//   sidechain-early   the sidechain 1 ms ahead of the main layer
//   unrelated         two riffs of different notes and timing
//   crossover         a sine sub on Tessel against the riff high-passed at 100 Hz
//   minphase-vs-linear a minimum-phase low cut at 80 Hz on Tessel, the linear-phase one on the sidechain
std::vector<LayerPair> quality_pairs(float fs, float seconds);

}  // namespace tessel::testing
