#include "demo_layers.h"

#include <cmath>
#include <numbers>
#include <random>

namespace tessel::tools {

namespace {

// One biquad allpass in 64-bit, for colouring the sidechain's phase.
struct Allpass {
  double a1, a2, z1 = 0, z2 = 0;
  Allpass(double fc, double q, double fs) {
    const double w0 = 2 * std::numbers::pi * fc / fs, alpha = std::sin(w0) / (2 * q);
    a1 = -2 * std::cos(w0) / (1 + alpha);
    a2 = (1 - alpha) / (1 + alpha);
  }
  double operator()(double x) {
    const double y = a2 * x + z1;
    z1 = a1 * x - a1 * y + z2;
    z2 = x - a2 * y;
    return y;
  }
};

}  // namespace

DemoLayers make_demo_layers(double fs, double seconds) {
  const auto n = static_cast<std::size_t>(fs * seconds);
  std::mt19937 rng(55);
  std::normal_distribution<double> noise(0.0, 0.01);
  DemoLayers d;
  d.main.sample_rate = d.side.sample_rate = fs;
  d.main.channels.assign(2, std::vector<float>(n));
  d.side.channels.assign(2, std::vector<float>(n));
  Allpass ap1(250, 0.7, fs);
  const double f0 = 55.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / fs;
    // A plucked note every second: sharp attack, slow decay.
    const double env = 0.6 * std::exp(-1.5 * std::fmod(t, 1.0)) * (1 - std::exp(-400 * std::fmod(t, 1.0)));
    double saw = 0;
    for (int k = 1; k <= 40 && k * f0 < 0.45 * fs; ++k) saw += std::sin(2 * std::numbers::pi * k * f0 * t) / k;
    const double x = env * saw * 0.5 + noise(rng);
    const double y = -ap1(x);
    d.main.channels[0][i] = d.main.channels[1][i] = static_cast<float>(x);
    d.side.channels[0][i] = d.side.channels[1][i] = static_cast<float>(y);
  }
  return d;
}

}  // namespace tessel::tools
