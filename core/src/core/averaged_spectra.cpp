#include "averaged_spectra.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

std::size_t fft_size_for(float sample_rate) {
  const float t = 4096.0f * sample_rate / 48000.0f;
  if (!(t >= 2.0f)) return 1024;  // also NaN
  std::size_t n = 1;
  while (static_cast<float>(n) < std::floor(t) && n < 65536) n *= 2;
  return std::max<std::size_t>(n, 1024);
}

AveragedSpectra::AveragedSpectra(float sample_rate)
    : sample_rate_(sample_rate),
      n_(fft_size_for(sample_rate)),
      fft_(n_),
      window_(n_),
      main_ring_(n_, 0.0f),
      side_ring_(n_, 0.0f),
      work_(n_),
      scratch_(fft_.scratch_size()),
      cross_(n_ / 2 + 1),
      main_power_(n_ / 2 + 1, 0.0f),
      side_power_(n_ / 2 + 1, 0.0f),
      max_burst_frames_(1) {
  // A burst of MAX_BURST_SECONDS touches every frame that overlaps it: its length plus one frame,
  // in hops.
  const float touched = (MAX_BURST_SECONDS * sample_rate + static_cast<float>(n_)) / static_cast<float>(hop());
  if (touched >= 1.0f && touched < 1e6f) max_burst_frames_ = static_cast<std::uint32_t>(std::ceil(touched));
  // Periodic Hann, in single precision.
  for (std::size_t i = 0; i < n_; ++i)
    window_[i] = 0.5f - 0.5f * std::cos(6.2831855f * static_cast<float>(i) / static_cast<float>(n_));
}

void AveragedSpectra::clear_averages() {
  std::fill(cross_.begin(), cross_.end(), std::complex<float>{});
  std::fill(main_power_.begin(), main_power_.end(), 0.0f);
  std::fill(side_power_.begin(), side_power_.end(), 0.0f);
  frames_ = 0;
}

void AveragedSpectra::push(const float* main, const float* side, std::size_t count, const Settings& settings) {
  const float gate = std::pow(10.0f, settings.gate / 20.0f);
  const float follow_weight = 1.0f - std::exp(-(static_cast<float>(hop()) / (settings.response * sample_rate_)));
  const bool learn = settings.mode == Mode::Learn;
  for (std::size_t i = 0; i < count; ++i) {
    main_ring_[write_pos_] = main[i];
    side_ring_[write_pos_] = side[i];
    write_pos_ = (write_pos_ + 1) & (n_ - 1);  // n_ is a power of two
    const std::size_t held = filled_ + 1;
    filled_ = std::min(held, n_);
    since_frame_ += 1;
    if (held < n_ || since_frame_ < hop()) continue;
    take_frame(gate, follow_weight, learn);
  }
}

void AveragedSpectra::take_frame(float gate, float follow_weight, bool learn) {
  since_frame_ = 0;
  float main_sum = 0.0f, side_sum = 0.0f, main_peak = 0.0f, side_peak = 0.0f;
  // Oldest sample first: write_pos is the oldest slot of a full ring.
  for (std::size_t i = 0; i < n_; ++i) {
    const std::size_t idx = (write_pos_ + i) & (n_ - 1);
    const float m = main_ring_[idx], s = side_ring_[idx];
    work_[i] = {m * window_[i], s * window_[i]};
    main_sum += m * m;
    side_sum += s * s;
    main_peak = std::fmax(main_peak, std::fabs(m));
    side_peak = std::fmax(side_peak, std::fabs(s));
  }
  // A NaN, an infinity or a sample whose square overflows would stay in the averages for good
  // (and slip past the gate, since a comparison with NaN is false): such a frame is skipped and
  // leaves the gate's verdict and the sidechain level as they were.
  if (!std::isfinite(main_sum) || !std::isfinite(side_sum)) return;
  const float main_ms = main_sum / static_cast<float>(n_), side_ms = side_sum / static_cast<float>(n_);
  const float main_rms = std::sqrt(main_ms), side_rms = std::sqrt(side_ms);
  if (main_rms < gate || side_rms < gate) {
    side_rms_ = side_rms;
    gated_ = true;
    return;
  }
  // A finite burst far above the layers' level would swamp the averages for many time constants,
  // or overflow them for good: it is skipped like a non-finite frame.
  if (is_burst(main_peak, main_ms, side_peak, side_ms)) return;
  if (averages_were_a_burst(main_ms, side_ms)) {
    // Start again from this frame, as at the first frame: the burst is gone from the averages and
    // from the level.
    clear_averages();
    level_frames_ = 0;
    loud_run_ = 0;
  }
  if (frames_ == 0) young_main_peak_ = young_side_peak_ = 0.0f;
  young_main_peak_ = std::fmax(young_main_peak_, main_peak * main_peak);
  young_side_peak_ = std::fmax(young_side_peak_, side_peak * side_peak);
  side_rms_ = side_rms;
  follow_level(main_ms, side_ms, follow_weight);
  gated_ = false;
  fft_.forward(work_.data(), scratch_.data());
  if (frames_ < std::numeric_limits<std::uint32_t>::max()) ++frames_;
  float a = 1.0f / static_cast<float>(frames_);
  if (!learn) a = std::fmax(a, follow_weight);  // a NaN follow weight leaves 1/frames
  // Both layers went in as one complex signal (main real, sidechain imaginary); the symmetric and
  // antisymmetric parts of bins k and N-k separate them again.
  for (std::size_t k = 0; k <= n_ / 2; ++k) {
    const std::complex<float> x = work_[k], y = work_[k == 0 ? 0 : n_ - k];  // bin N-k, without a division
    const float mr = (x.real() + y.real()) / 2.0f, mi = (x.imag() - y.imag()) / 2.0f;
    const float sr = (x.imag() + y.imag()) / 2.0f, si = -(x.real() - y.real()) / 2.0f;
    const float cr = mr * sr + mi * si, ci = mi * sr - mr * si;
    const std::complex<float> c = cross_[k];
    cross_[k] = {c.real() + a * (cr - c.real()), c.imag() + a * (ci - c.imag())};
    main_power_[k] += a * ((mr * mr + mi * mi) - main_power_[k]);
    side_power_[k] += a * ((sr * sr + si * si) - side_power_[k]);
  }
}

bool AveragedSpectra::is_burst(float main_peak, float main_ms, float side_peak, float side_ms) {
  // Beyond what single precision can measure, whatever came before; an overflow reads as infinity.
  const float n2 = static_cast<float>(n_) * static_cast<float>(n_);
  if (main_ms * n2 > MAX_FRAME_POWER || side_ms * n2 > MAX_FRAME_POWER) return true;
  const bool loud = level_frames_ > 0 && (main_peak * main_peak > BURST_RATIO * main_level_ ||
                                          side_peak * side_peak > BURST_RATIO * side_level_);
  if (!loud) {
    loud_run_ = 0;
    return false;
  }
  if (++loud_run_ <= max_burst_frames_) return true;
  // Loud for longer than a burst lasts: the layer changed level, and the reference starts again.
  loud_run_ = 0;
  level_frames_ = 0;
  return false;
}

bool AveragedSpectra::averages_were_a_burst(float main_ms, float side_ms) const {
  if (frames_ == 0 || frames_ > max_burst_frames_) return false;
  return young_main_peak_ > BURST_RATIO * main_ms || young_side_peak_ > BURST_RATIO * side_ms;
}

void AveragedSpectra::follow_level(float main_ms, float side_ms, float follow_weight) {
  if (level_frames_ < std::numeric_limits<std::uint32_t>::max()) ++level_frames_;
  if (level_frames_ == 1) {
    // A level that starts again is this frame's: taken as it is, since moving a far larger one all
    // the way down in single precision can cancel to zero, and every frame would then look loud.
    main_level_ = main_ms;
    side_level_ = side_ms;
    return;
  }
  const float a = std::fmax(1.0f / static_cast<float>(level_frames_), follow_weight);
  main_level_ += a * (main_ms - main_level_);
  side_level_ += a * (side_ms - side_level_);
}

}  // namespace tessel
