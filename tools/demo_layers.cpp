#include "demo_layers.h"

#include <algorithm>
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

// A low cut (a second-order high-pass biquad) in 64-bit.
struct LowCut {
  double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
  LowCut(double fc, double fs) {
    const double w0 = 2 * std::numbers::pi * fc / fs, alpha = std::sin(w0) / (2 * 0.7071), c = std::cos(w0);
    const double a0 = 1 + alpha;
    b0 = (1 + c) / 2 / a0;
    b1 = -(1 + c) / a0;
    b2 = b0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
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

namespace {

// A plucked saw-like note every `period` seconds at f0, with a little noise of its own.
std::vector<float> pluck_line(double fs, std::size_t n, double f0, double period, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / fs, u = std::fmod(t, period);
    const double env = 0.6 * std::exp(-1.5 * u) * (1 - std::exp(-400 * u));
    double saw = 0;
    for (int k = 1; k <= 40 && k * f0 < 0.45 * fs; ++k) saw += std::sin(2 * std::numbers::pi * k * f0 * t) / k;
    out[i] = static_cast<float>(env * saw * 0.5 + noise(rng));
  }
  return out;
}

AudioFile stereo(double fs, std::vector<float> mono) {
  AudioFile f;
  f.sample_rate = fs;
  f.channels.assign(2, std::move(mono));
  return f;
}

double rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

}  // namespace

std::vector<NamedLayers> make_status_layers(double fs, double seconds) {
  const auto n = static_cast<std::size_t>(fs * seconds);
  const DemoLayers demo = make_demo_layers(fs, seconds);
  const std::vector<float>& bass = demo.main.channels[0];
  std::vector<NamedLayers> out;

  out.push_back({"no-sidechain", {demo.main, stereo(fs, std::vector<float>(n, 0.0f))}});

  // Far under the gate, yet loud enough for the sidechain to count as seen; then nothing.
  std::vector<float> brief(n, 0.0f);
  for (std::size_t i = 0; i < std::min(n, static_cast<std::size_t>(fs * 0.5)); ++i)
    brief[i] = bass[i] * static_cast<float>(std::pow(10.0, -60.0 / 20.0));
  out.push_back({"sidechain-silent", {demo.main, stereo(fs, std::move(brief))}});

  std::vector<float> quiet = demo.side.channels[0];
  const double gain = std::pow(10.0, -62.0 / 20.0) / rms(quiet);
  for (float& v : quiet) v = static_cast<float>(v * gain);
  out.push_back({"under-gate", {demo.main, stereo(fs, std::move(quiet))}});

  out.push_back({"unrelated", {demo.main, stereo(fs, pluck_line(fs, n, 61.74, 0.93, 7))}});

  // The main layer 1.5 ms behind: what a sample start or a plug-in's latency on it does.
  const auto lag = static_cast<std::size_t>(std::lround(fs * 0.0015));
  std::vector<float> behind(n, 0.0f);
  for (std::size_t i = lag; i < n; ++i) behind[i] = bass[i - lag];
  out.push_back({"late", {stereo(fs, std::move(behind)), stereo(fs, bass)}});

  // The same 80 Hz low cut on both layers: as an ordinary EQ does it on the main layer (twice, 24 dB
  // per octave), as a linear-phase EQ does it on the sidechain (forwards and backwards: the same
  // magnitude, no phase). Only Tessel on the sidechain's layer can undo the ordinary cut's phase.
  std::vector<float> cut(n), linear(n);
  {
    LowCut first(80, fs), second(80, fs);
    for (std::size_t i = 0; i < n; ++i) cut[i] = static_cast<float>(second(first(bass[i])));
    LowCut forward(80, fs), backward(80, fs);
    std::vector<double> pass(n);
    for (std::size_t i = 0; i < n; ++i) pass[i] = forward(bass[i]);
    for (std::size_t i = n; i-- > 0;) linear[i] = static_cast<float>(backward(pass[i]));
  }
  out.push_back({"other-layer", {stereo(fs, std::move(cut)), stereo(fs, std::move(linear))}});

  out.push_back({"demo", demo});
  return out;
}

}  // namespace tessel::tools
