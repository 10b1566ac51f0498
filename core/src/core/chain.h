// The alignment record and the allpass cascade that applies it to the main layer.
#pragma once

#include <array>
#include <complex>
#include <cstdint>

namespace tessel {

struct Section {
  float fc = 1000.0f;  // Hz, where this section's phase passes through -180 degrees
  float q = 0.7f;
  bool operator==(const Section&) const = default;
};

struct Fit {
  std::uint64_t count = 0;  // sections in use, 0 to 4
  std::array<Section, 4> sections{};
  bool flip = false;
  bool operator==(const Fit&) const = default;
};

inline constexpr std::size_t MAX_SECTIONS = 4;

// [any-thread] The fit made safe for sample rate fs: count at most 4, every section
// (in use or not) inside 30 Hz..0.45*fs and q 0.2..4, non-finite values replaced.
Fit sanitise(const Fit& fit, float fs);

// Coefficients (a1, a2) of the second-order allpass at fc, q for fs, computed in 32-bit.
struct AllpassCoefficients {
  float a1 = 0.0f;
  float a2 = 0.0f;
};
// [any-thread]
AllpassCoefficients allpass_coefficients(float fc, float q, float fs);

// What a chain plays for a fit at fs: the fit made safe, its polarity gain and the used sections'
// coefficients, widened to 64-bit for the cascade.
struct ChainCoefficients {
  Fit fit{};
  float gain = 1.0f;
  std::size_t count = 0;
  std::array<double, MAX_SECTIONS> a1{};
  std::array<double, MAX_SECTIONS> a2{};
};
// [any-thread] Never allocates.
ChainCoefficients chain_coefficients(const Fit& fit, float fs);

class AlignmentChain {
 public:
  // [audio-thread] Replace the content by the chain made from fit at fs; clears the state.
  // Never allocates.
  void build(const Fit& fit, float fs);
  // [audio-thread] One sample through the chain for channel 0 or 1.
  float process(int channel, float x) {
    const float u = x * c_.gain;
    if (c_.count == 0) return u;
    double v = u;
    auto& z = state_[channel];
    for (std::size_t k = 0; k < c_.count; ++k) {
      const double a1 = c_.a1[k];
      const double a2 = c_.a2[k];
      const double y = a2 * v + z[k][0];
      z[k][0] = a1 * v - a1 * y + z[k][1];
      z[k][1] = v - a2 * y;
      v = y;
    }
    return static_cast<float>(v);
  }
  // [audio-thread] Clear both channels' filter state, keeping the coefficients.
  void clear_state();

  const Fit& fit() const { return c_.fit; }
  float gain() const { return c_.gain; }
  double a1(std::size_t k) const { return c_.a1[k]; }
  double a2(std::size_t k) const { return c_.a2[k]; }

 private:
  std::array<std::array<std::array<double, 2>, MAX_SECTIONS>, 2> state_{};
  ChainCoefficients c_;
};

// [any-thread] H(e^jw) of a fit at angular frequency w (radians per sample) for fs: the polarity
// gain times the product of the first count sections' allpass responses. The fit is sanitised
// first, so it matches what a chain built from the same fit plays.
std::complex<double> transfer_function(const Fit& fit, float fs, double w);

}  // namespace tessel
