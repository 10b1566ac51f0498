#include "core/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/tests/support/alloc_counter.h"

using namespace tessel;

namespace {

using Cd = std::complex<double>;

std::vector<std::complex<float>> random_signal(std::size_t n, std::uint32_t seed) {
  std::vector<std::complex<float>> x(n);
  std::uint32_t state = seed;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
  };
  for (auto& v : x) v = {next(), next()};
  return x;
}

// Bin k of the direct DFT in 64-bit, with the kernel's sign.
Cd direct_dft(const std::vector<std::complex<float>>& x, std::size_t k, double sign) {
  const std::size_t n = x.size();
  Cd sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((k * i) % n) / static_cast<double>(n);
    sum += Cd(x[i].real(), x[i].imag()) * std::polar(1.0, angle);
  }
  return sum;
}

// Bins to compare: all for small sizes, a spread of them for the large ones.
std::vector<std::size_t> bins_to_check(std::size_t n) {
  std::vector<std::size_t> bins;
  if (n <= 1024) {
    for (std::size_t k = 0; k < n; ++k) bins.push_back(k);
  } else {
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, n / 4 - 1, n / 4, n / 2 - 1,
                          n / 2, n / 2 + 1, 3 * n / 4 + 1, n - 2, n - 1})
      bins.push_back(k);
    for (std::size_t k = 5; k < n; k += n / 48 + 7) bins.push_back(k);
  }
  return bins;
}

}  // namespace

// Every size, both directions, against the direct DFT. The error of a float FFT grows like
// log2(N)·eps·rms·sqrt(N); the bound allows that with a small margin.
TEST(Fft, MatchesDirectDftAtEverySizeInBothDirections) {
  for (std::size_t n = 1; n <= 65536; n *= 2) {
    for (const bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << (inverse ? " inverse" : " forward"));
      const auto x = random_signal(n, static_cast<std::uint32_t>(n) + (inverse ? 7u : 0u));
      auto y = x;
      std::vector<std::complex<float>> scratch(Fft(n).scratch_size());
      const Fft fft(n);
      if (inverse)
        fft.inverse(y.data(), scratch.data());
      else
        fft.forward(y.data(), scratch.data());
      const double bound = 4e-7 * (std::log2(static_cast<double>(n)) + 1) * std::sqrt(static_cast<double>(n));
      for (std::size_t k : bins_to_check(n)) {
        const Cd truth = direct_dft(x, k, inverse ? 1.0 : -1.0);
        const Cd got(y[k].real(), y[k].imag());
        ASSERT_LT(std::abs(got - truth), bound) << "bin " << k;
      }
    }
  }
}

TEST(Fft, InverseOfForwardIsNTimesTheInputAndTransformsAllocateNothing) {
  for (std::size_t n : {1024u, 2048u, 65536u}) {
    const Fft fft(n);
    const auto x = random_signal(n, 3);
    auto y = x;
    std::vector<std::complex<float>> scratch(fft.scratch_size());
    {
      tessel::testing::AllocationCounter counter;
      fft.forward(y.data(), scratch.data());
      fft.inverse(y.data(), scratch.data());
      EXPECT_EQ(counter.count(), 0u);
    }
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, double(std::abs(y[i] / float(n) - x[i])));
    EXPECT_LT(worst, 1e-5) << "n=" << n;
  }
}

// A pure tone lands in its bin with amplitude N for the forward kernel e^(-j...), in the mirrored bin for
// the inverse: the sign conventions the phase measurement relies on.
TEST(Fft, SignConventionsPlaceAToneInTheExpectedBin) {
  const std::size_t n = 4096, k0 = 37;
  std::vector<std::complex<float>> x(n), scratch(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = std::polar(1.0f, static_cast<float>(2.0 * std::numbers::pi * double(k0 * i) / double(n)));
  auto fwd = x, inv = x;
  const Fft fft(n);
  fft.forward(fwd.data(), scratch.data());
  fft.inverse(inv.data(), scratch.data());
  EXPECT_NEAR(fwd[k0].real(), float(n), 0.05);
  EXPECT_NEAR(std::abs(fwd[n - k0]), 0.0, 0.05);
  EXPECT_NEAR(inv[n - k0].real(), float(n), 0.05);
  EXPECT_NEAR(std::abs(inv[k0]), 0.0, 0.05);
}
