/*
 * Estimates how far one layer lags the other by turning the cross spectrum's phases back into a
 * correlation over time and finding its highest peak. It overwrites the spectra's work buffer.
 */
#include "time_offset.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include "averaged_spectra.h"

namespace tessel {

TimeOffset estimate_time_offset(AveragedSpectra& spectra, MeasuredBand band) {
  const float sr = spectra.sample_rate();
  const std::size_t n = spectra.fft_size();
  const auto& cross = spectra.cross();
  const auto& main_power = spectra.main_power();
  const auto& side_power = spectra.side_power();
  std::complex<float>* work = spectra.work();
  std::fill(work, work + n, std::complex<float>{});
  std::size_t used = 0;
  // DC and the n/2 bin are left out, since each is its own mirror and has no separate conjugate
  // partner.
  for (std::size_t k = 1; k < n / 2; ++k) {
    const float f = static_cast<float>(k) * sr / static_cast<float>(n);
    if (!(f >= band.low && f <= band.high)) continue;
    const float p = main_power[k] * side_power[k];
    if (!(p > 0.0f)) continue;
    const std::complex<float> c = cross[k];
    if (!(std::fmin(1.0f, (c.real() * c.real() + c.imag() * c.imag()) / p) >= 0.3f)) continue;
    const float m = std::abs(c);
    if (!(m > 0.0f)) continue;
    // Only the phase counts: every bin weighs the same.
    const std::complex<float> unit{c.real() / m, c.imag() / m};
    work[k] = unit;
    // The conjugate mirror makes the inverse transform real, so the search can read real parts
    // alone.
    work[n - k] = std::conj(unit);
    ++used;
  }
  if (used < 4) return {};
  spectra.fft().inverse(work, spectra.scratch());
  const float lag_limit = 0.005f * sr;
  const std::int64_t limit = std::isnan(lag_limit) ? 0 : static_cast<std::int64_t>(lag_limit);
  const auto nn = static_cast<std::int64_t>(n);
  float best_value = 0.0f;
  std::int64_t best_lag = 0;
  // Negative lags sit at the end of the buffer: with n = 4096, lag -3 reads index 4093.
  for (std::int64_t lag = -limit; lag <= limit; ++lag) {
    // A polarity difference flips the peak's sign; the magnitude finds it either way.
    const float value = std::abs(work[static_cast<std::size_t>(((lag % nn) + nn) % nn)].real());
    if (value > best_value) {
      best_value = value;
      best_lag = lag;
    }
  }
  // Each used bin entered two unit values, so 2·used is the height reached when all agree. A lag
  // of 96 at 48 kHz gives 2 ms.
  return {static_cast<float>(best_lag) / sr * 1000.0f, best_value / (2.0f * static_cast<float>(used))};
}

}  // namespace tessel
