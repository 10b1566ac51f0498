// The measuring half of the analyzer: the most recent stretch of both layers, cut into half-overlapping
// Hann-windowed frames, and per FFT bin the averaged cross spectrum (main × conj(sidechain)) and the
// two power spectra. Frames where either layer is under the gate are skipped, and so are frames holding
// a non-finite sample or a burst far above the layers' recent level.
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

// A frame whose peak power lies this far above its layer's recent mean square (50 dB) is a burst, not
// the layer: no bass layer's crest factor comes near it.
inline constexpr float BURST_RATIO = 1e5f;
// A burst lasts at most this long, in one piece or as a cluster of spikes: the frames it falls in are
// skipped; a level that stays up longer is the layer's new level (a louder passage), averaged from
// the first frame after the frames such a burst can fall in.
inline constexpr float MAX_BURST_SECONDS = 0.5f;
// The most mean square × N² a frame may carry: per-bin powers, their sums over bins and the products
// of the two layers' powers then stay finite in single precision (about +84 dBFS RMS at N = 65536).
inline constexpr float MAX_FRAME_POWER = 1e18f;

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
  // The most frames in a row a burst of MAX_BURST_SECONDS can fall in at this rate.
  std::uint32_t max_burst_frames() const { return max_burst_frames_; }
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
  // Whether a frame that passed the gate is a burst or too loud to measure, given each layer's peak
  // and mean square; counts the loud frames in a row.
  bool is_burst(float main_peak, float main_ms, float side_peak, float side_ms);
  // Whether everything averaged so far was a burst: while the averages are younger than a burst
  // lasts, a frame far below the loudest peak in them shows that the layer's level is this frame's
  // and theirs was a burst (one in the first frame has no earlier level to be told from).
  bool averages_were_a_burst(float main_ms, float side_ms) const;
  // Follows each layer's mean square over the frames averaged in, with the FOLLOW weight in every mode.
  void follow_level(float main_ms, float side_ms, float follow_weight);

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
  // The layers' recent mean squares, the reference that tells a burst; kept when LEARN clears the
  // averages.
  float main_level_ = 0.0f, side_level_ = 0.0f;
  std::uint32_t level_frames_ = 0;
  std::uint32_t loud_run_ = 0;  // burst frames in a row
  std::uint32_t max_burst_frames_;
  // Each layer's largest squared peak in the frames averaged since the averages were last empty.
  float young_main_peak_ = 0.0f, young_side_peak_ = 0.0f;
};

}  // namespace tessel
