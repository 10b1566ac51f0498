/*
 * Measures how close a sum comes to the two layers added in phase. Each signal is cut into
 * half-overlapping windowed frames and transformed; the sum's power and the squared sum of the
 * layers' magnitudes are gathered over all frames before the ratio is taken, so louder frames
 * weigh more. dry_level_db feeds the plain sum through the same measure, while band_sum_levels_db
 * keeps ten separate ratios that log_band_mean_db can average.
 */
#include "sum_level.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "core/fft.h"

namespace tessel::testing {

namespace {
constexpr std::size_t N = 8192;

// Reads N samples from start, so the caller makes sure that start + N stays within x.
std::vector<std::complex<float>> spectrum(const std::vector<float>& x, std::size_t start, const Fft& fft) {
  std::vector<std::complex<float>> data(N), scratch(N);
  for (std::size_t i = 0; i < N; ++i) {
    // Dividing by N rather than N - 1 makes windows half a frame apart add up to exactly 1.
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / N);
    data[i] = {static_cast<float>(x[start + i] * w), 0.0f};
  }
  fft.forward(data.data(), scratch.data());
  return data;
}
}  // namespace

double sum_level_db(const std::vector<float>& sum, const std::vector<float>& main, const std::vector<float>& side,
                    float fs, float low, float high, std::size_t from) {
  const Fft fft(N);
  double heard = 0, perfect = 0;
  // Only the length of sum is tested, so main and side must be at least as long.
  for (std::size_t start = from; start + N <= sum.size(); start += N / 2) {
    const auto o = spectrum(sum, start, fft), m = spectrum(main, start, fft), s = spectrum(side, start, fft);
    for (std::size_t k = 1; k < N / 2; ++k) {
      const double f = double(k) * fs / N;
      if (f < low || f > high) continue;
      heard += std::norm(o[k]);
      // Magnitudes are added before squaring: two layers of 1 give 4. Heard a quarter cycle apart
      // they reach a power of 2, which is -3 dB.
      const double p = std::abs(m[k]) + std::abs(s[k]);
      perfect += p * p;
    }
  }
  // With no full frame or no bin in range this is 0 / 0, so the result is NaN.
  return 10 * std::log10(heard / perfect);
}

double dry_level_db(const std::vector<float>& main, const std::vector<float>& side, float fs, float low, float high,
                    std::size_t from) {
  std::vector<float> sum(main.size());
  for (std::size_t i = 0; i < main.size(); ++i) sum[i] = main[i] + side[i];
  return sum_level_db(sum, main, side, fs, low, high, from);
}

std::vector<double> band_sum_levels_db(const std::vector<float>& sum, const std::vector<float>& main,
                                       const std::vector<float>& side, float fs, float low, float high,
                                       std::size_t from) {
  const Fft fft(N);
  constexpr std::size_t BANDS = 10;
  std::vector<double> heard(BANDS, 0.0), perfect(BANDS, 0.0);
  for (std::size_t start = from; start + N <= sum.size(); start += N / 2) {
    const auto o = spectrum(sum, start, fft), m = spectrum(main, start, fft), s = spectrum(side, start, fft);
    for (std::size_t k = 1; k < N / 2; ++k) {
      const double f = double(k) * fs / N;
      if (f < 30 || f >= 12000 || f < low || f > high) continue;
      // 12000 / 30 = 400, so the logarithm runs from 0 to 10 across the range: 1000 Hz gives 5.85
      // and lands in band 5. The min keeps a value rounded up to 10 in the last band.
      const auto band =
          std::min<std::size_t>(BANDS - 1, static_cast<std::size_t>(std::log(f / 30) / std::log(400.0) * 10));
      heard[band] += std::norm(o[k]);
      const double p = std::abs(m[k]) + std::abs(s[k]);
      perfect[band] += p * p;
    }
  }
  double total = 0;
  for (double p : perfect) total += p;
  std::vector<double> levels(BANDS, std::nan(""));
  // The comparison is strict, so with silent layers (total 0) every band stays NaN.
  for (std::size_t b = 0; b < BANDS; ++b)
    if (perfect[b] > 1e-4 * total) levels[b] = 10 * std::log10(heard[b] / perfect[b]);
  return levels;
}

double log_band_mean_db(const std::vector<double>& levels) {
  double sum = 0;
  int counted = 0;
  for (double l : levels) {
    if (std::isnan(l)) continue;
    sum += l;
    ++counted;
  }
  // No usable band gives 0 dB, the same value as a perfect sum.
  return counted == 0 ? 0.0 : sum / counted;
}

}  // namespace tessel::testing
