// Complex single-precision FFT of a power-of-two length: forward with kernel e^(-j2πkn/N), inverse with
// e^(+j2πkn/N), neither scaled. A self-sorting (Stockham) radix-4 transform that works in place with a
// scratch buffer of the same length; all tables are built when the plan is made.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace tessel {

class Fft {
 public:
  // [any-thread] Plan for length n, a power of two from 1 to 65536 (allocates the tables).
  explicit Fft(std::size_t n);

  std::size_t size() const { return n_; }
  // Complex values the scratch buffer must hold.
  std::size_t scratch_size() const { return n_; }

  // [any-thread] Transform `data` (size() values) in place; `scratch` holds scratch_size() values and
  // is overwritten. Never allocates.
  void forward(std::complex<float>* data, std::complex<float>* scratch) const;
  void inverse(std::complex<float>* data, std::complex<float>* scratch) const;

 private:
  template <bool Inverse>
  void run(std::complex<float>* data, std::complex<float>* scratch) const;

  std::size_t n_;
  // Per radix-4 stage, for each p below a quarter of the stage length: w^p, w^2p, w^3p of the forward
  // transform as (re, im) pairs, stored one stage after another.
  std::vector<float> twiddles_;
};

}  // namespace tessel
