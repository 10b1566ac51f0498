// The measuring half of the analyzer: the most recent stretch of both layers, cut into half-overlapping
// Hann-windowed frames, and per FFT bin the averaged cross spectrum (main × conj(sidechain)) and the
// two power spectra. Frames where either layer is under the gate are skipped.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fft.h"
#include "settings.h"

namespace tessel {

// [any-thread] The FFT length for a sample rate: about 85 ms of audio, a power of two from 1024 to 65536.
std::size_t fft_size_for(float sample_rate);

class AveragedSpectra {
 public:
  // [worker] Allocates every buffer; nothing allocates afterwards.
  explicit AveragedSpectra(float sample_rate);

  // [worker] Take `count` sample pairs. The gate and the averaging weights come from `settings`; a frame
  // is taken with the N-th sample and then every hop samples.
  void push(const float* main, const float* side, std::size_t count, const Settings& settings);
  // [worker] Zero the averages and the frame count (entering LEARN); the audio held stays.
  void clear_averages();

  std::size_t fft_size() const { return n_; }
  std::size_t hop() const { return n_ / 2; }
  float sample_rate() const { return sample_rate_; }
  // Frames averaged in, saturating.
  std::uint32_t frames() const { return frames_; }
  // Sidechain RMS of the latest frame, gated or not; 0 before the first frame.
  float side_rms() const { return side_rms_; }
  // True when the latest frame was skipped by the gate.
  bool gated() const { return gated_; }

  // N/2 + 1 bins each.
  const std::vector<std::complex<float>>& cross() const { return cross_; }
  const std::vector<float>& main_power() const { return main_power_; }
  const std::vector<float>& side_power() const { return side_power_; }

  // The transform buffer (N values), its scratch and the plan, lent to the time-offset estimate between
  // frames.
  std::complex<float>* work() { return work_.data(); }
  std::complex<float>* scratch() { return scratch_.data(); }
  const Fft& fft() const { return fft_; }

 private:
  void take_frame(float gate, float follow_weight, bool learn);

  float sample_rate_;
  std::size_t n_;
  Fft fft_;
  std::vector<float> window_;
  std::vector<float> main_ring_, side_ring_;
  std::size_t write_pos_ = 0;
  std::size_t filled_ = 0;
  std::size_t since_frame_ = 0;
  std::vector<std::complex<float>> work_, scratch_;
  std::vector<std::complex<float>> cross_;
  std::vector<float> main_power_, side_power_;
  std::uint32_t frames_ = 0;
  float side_rms_ = 0.0f;
  bool gated_ = false;
};

}  // namespace tessel
