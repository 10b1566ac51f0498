#include "sum_level.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "core/fft.h"

namespace tessel::testing {

namespace {
constexpr std::size_t N = 8192;

std::vector<std::complex<float>> spectrum(const std::vector<float>& x, std::size_t start, const Fft& fft) {
  std::vector<std::complex<float>> data(N), scratch(N);
  for (std::size_t i = 0; i < N; ++i) {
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
  for (std::size_t start = from; start + N <= sum.size(); start += N / 2) {
    const auto o = spectrum(sum, start, fft), m = spectrum(main, start, fft), s = spectrum(side, start, fft);
    for (std::size_t k = 1; k < N / 2; ++k) {
      const double f = double(k) * fs / N;
      if (f < low || f > high) continue;
      heard += std::norm(o[k]);
      const double p = std::abs(m[k]) + std::abs(s[k]);
      perfect += p * p;
    }
  }
  return 10 * std::log10(heard / perfect);
}

double dry_level_db(const std::vector<float>& main, const std::vector<float>& side, float fs, float low, float high,
                    std::size_t from) {
  std::vector<float> sum(main.size());
  for (std::size_t i = 0; i < main.size(); ++i) sum[i] = main[i] + side[i];
  return sum_level_db(sum, main, side, fs, low, high, from);
}

}  // namespace tessel::testing
