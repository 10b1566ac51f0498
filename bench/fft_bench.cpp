// Tessel's FFT against FFTW's single-precision complex transform (planned with FFTW_MEASURE) at the
// analysis sizes. Both loops restore the input before each transform, so both times include one copy. FFTW is only the
// yardstick here; the plug-in never links it.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "core/fft.h"

namespace {

std::vector<std::complex<float>> test_signal(std::size_t n) {
  std::vector<std::complex<float>> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = {static_cast<float>(i % 17) - 8.0f, static_cast<float>(i % 5) - 2.0f};
  return x;
}

void BM_FftwForward(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto* buf = fftwf_alloc_complex(n);
  fftwf_plan plan = fftwf_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_FORWARD, FFTW_MEASURE);
  const auto x = test_signal(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) buf[i][0] = x[i].real(), buf[i][1] = x[i].imag();
    fftwf_execute(plan);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(buf);
}
BENCHMARK(BM_FftwForward)->RangeMultiplier(2)->Range(1024, 65536);

void BM_TesselForward(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const tessel::Fft fft(n);
  auto data = test_signal(n);
  std::vector<std::complex<float>> scratch(fft.scratch_size());
  const auto x = data;
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), data.begin());
    fft.forward(data.data(), scratch.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TesselForward)->RangeMultiplier(2)->Range(1024, 65536);

}  // namespace
