/*
 * Computes the transform by passing the values back and forth between the caller's data and
 * scratch buffers, one stage per pass. The constructor lays out the twiddle factors in the order
 * the stages use them, and run walks that table while the sub-length shrinks by four and the
 * stride grows by four. Both directions share the table and the stage code. Nothing is scaled, so
 * forward followed by inverse returns the input times the length.
 */
#include "fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tessel {

namespace {

struct Cf {
  float re;
  float im;
};

// std::complex<float> is laid out as two adjacent floats; the stages read and write plain floats.
inline Cf ld(const float* p, std::size_t i) { return {p[2 * i], p[2 * i + 1]}; }
inline void st(float* p, std::size_t i, Cf v) {
  p[2 * i] = v.re;
  p[2 * i + 1] = v.im;
}

inline Cf add(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
inline Cf sub(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
inline Cf mul(Cf a, Cf w) { return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re}; }
inline Cf mul_conj(Cf a, Cf w) { return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im}; }
// j·z for the forward transform's butterfly, −j·z for the inverse's.
template <bool Inverse>
inline Cf rot(Cf z) {
  if constexpr (Inverse) return {z.im, -z.re};
  return {-z.im, z.re};
}
template <bool Inverse>
inline Cf twiddle(Cf a, Cf w) {
  // Conjugating the factor here lets the one forward table serve the inverse too.
  if constexpr (Inverse) return mul_conj(a, w);
  return mul(a, w);
}

// One radix-4 stage of a self-sorting transform: sub-length n, stride s. x holds s interleaved
// sequences of length n; y receives them with the stage's butterflies applied and reordered.
template <bool Inverse>
void radix4_stage(std::size_t n, std::size_t s, const float* x, float* y, const float* tw) {
  const std::size_t m = n / 4;
  // At stride 1 the inner loop below would run just once per butterfly, so this branch does
  // without it.
  if (s == 1) {
    for (std::size_t p = 0; p < m; ++p) {
      const Cf a = ld(x, p), b = ld(x, p + m), c = ld(x, p + 2 * m), d = ld(x, p + 3 * m);
      const Cf apc = add(a, c), amc = sub(a, c), bpd = add(b, d), jbmd = rot<Inverse>(sub(b, d));
      st(y, 4 * p, add(apc, bpd));
      st(y, 4 * p + 1, twiddle<Inverse>(sub(amc, jbmd), ld(tw, 3 * p)));
      st(y, 4 * p + 2, twiddle<Inverse>(sub(apc, bpd), ld(tw, 3 * p + 1)));
      st(y, 4 * p + 3, twiddle<Inverse>(add(amc, jbmd), ld(tw, 3 * p + 2)));
    }
    return;
  }
  for (std::size_t p = 0; p < m; ++p) {
    // The factors depend on p alone, so one load serves all s interleaved sequences.
    const Cf w1 = ld(tw, 3 * p), w2 = ld(tw, 3 * p + 1), w3 = ld(tw, 3 * p + 2);
    // Offsets count floats, two per value: with n = 4 and s = 4, xb starts 8 floats in, at value
    // 4.
    const float* xa = x + 2 * s * p;
    const float* xb = x + 2 * s * (p + m);
    const float* xc = x + 2 * s * (p + 2 * m);
    const float* xd = x + 2 * s * (p + 3 * m);
    // Inputs m groups apart land in adjacent groups, which sorts the result without a separate
    // reordering pass. Writes can hit inputs not yet read, so x and y must not overlap.
    float* y0 = y + 2 * s * (4 * p);
    float* y1 = y0 + 2 * s;
    float* y2 = y1 + 2 * s;
    float* y3 = y2 + 2 * s;
    for (std::size_t q = 0; q < s; ++q) {
      const Cf a = ld(xa, q), b = ld(xb, q), c = ld(xc, q), d = ld(xd, q);
      const Cf apc = add(a, c), amc = sub(a, c), bpd = add(b, d), jbmd = rot<Inverse>(sub(b, d));
      st(y0, q, add(apc, bpd));
      st(y1, q, twiddle<Inverse>(sub(amc, jbmd), w1));
      st(y2, q, twiddle<Inverse>(sub(apc, bpd), w2));
      st(y3, q, twiddle<Inverse>(add(amc, jbmd), w3));
    }
  }
}

// The last stage when the length is an odd power of two: s sequences of length 2.
void radix2_stage(std::size_t s, const float* x, float* y) {
  for (std::size_t q = 0; q < s; ++q) {
    const Cf a = ld(x, q), b = ld(x, q + s);
    st(y, q, add(a, b));
    st(y, q + s, sub(a, b));
  }
}

}  // namespace

Fft::Fft(std::size_t n) : n_(n) {
  // The lengths must follow the same sequence as in run, which finds a stage's factors only by
  // advancing a pointer.
  for (std::size_t len = n; len >= 4; len /= 4) {
    const double step = -2.0 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t p = 0; p < len / 4; ++p) {
      for (std::size_t k = 1; k <= 3; ++k) {
        const double angle = step * static_cast<double>(p * k);
        twiddles_.push_back(static_cast<float>(std::cos(angle)));
        twiddles_.push_back(static_cast<float>(std::sin(angle)));
      }
    }
  }
}

template <bool Inverse>
void Fft::run(std::complex<float>* data, std::complex<float>* scratch) const {
  float* const out = reinterpret_cast<float*>(data);
  float* src = out;
  float* dst = reinterpret_cast<float*>(scratch);
  const float* tw = twiddles_.data();
  std::size_t len = n_, stride = 1;
  for (; len >= 4; len /= 4, stride *= 4) {
    radix4_stage<Inverse>(len, stride, src, dst, tw);
    // Three factors of two floats for each p: a stage of length 8 uses 12 floats.
    tw += 2 * 3 * (len / 4);
    std::swap(src, dst);
  }
  // Length 32 goes 32, 8, 2 and ends here with stride 16; length 16 ends at 1 and skips this.
  if (len == 2) {
    radix2_stage(stride, src, dst);
    std::swap(src, dst);
  }
  // After each swap src holds the newest result. An odd number of stages leaves it in scratch, as
  // for length 4; length 8 takes two stages and needs no copy.
  if (src != out) std::copy(src, src + 2 * n_, out);
}

void Fft::forward(std::complex<float>* data, std::complex<float>* scratch) const { run<false>(data, scratch); }
void Fft::inverse(std::complex<float>* data, std::complex<float>* scratch) const { run<true>(data, scratch); }

}  // namespace tessel
