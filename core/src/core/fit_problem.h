// The fit's input: the averaged spectra inside the measured band Low..High, gathered into groups of
// 1/32 octave (FitBand) with their angles precomputed, plus the per-report-band power of the unaligned
// sum. Built once per analysis.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "report_bands.h"

namespace tessel {

class AveragedSpectra;

struct FitBand {
  std::complex<float> coherent{};  // sum of cross over the group's bins with coherence of at least 0.3
  std::complex<float> cross{};     // sum of cross over all the group's bins
  std::uint32_t report_band = 0;   // of the group's first bin
  float cos_w = 1.0f, sin_w = 0.0f, cos_2w = 1.0f, sin_2w = 0.0f;  // w = 2π·f/sample rate, f of the first bin
  float weight = 0.0f;                                             // 1/f of the first bin
  float power = 0.0f;  // sum of main_power + side_power over the group's bins
};

// The bands as one contiguous array per field, so the objective streams through them.
class FitBands {
 public:
  std::size_t size() const { return weight.size(); }
  bool empty() const { return weight.empty(); }
  FitBand operator[](std::size_t i) const;
  void push_back(const FitBand& band);
  void clear();
  void reserve(std::size_t n);

  std::vector<float> coherent_re, coherent_im, cross_re, cross_im;
  std::vector<float> cos_w, sin_w, cos_2w, sin_2w;
  std::vector<float> weight, power;
  std::vector<std::uint32_t> report_band;
};

struct FitProblem {
  FitBands bands;  // ascending frequency
  // Per report band, the sum over its bands of 2·Re(cross) + power: the unaligned sum's power.
  std::array<float, REPORT_BANDS> dry_power{};
  float sample_rate = 48000.0f;
  float total_weight = 0.0f;  // sum over the bands of |coherent|·weight
};

// The band the analysis measures: High limited to 0.45 × sample rate, Low to half of that.
struct MeasuredBand {
  float low = 0.0f;
  float high = 0.0f;
};

// [any-thread]
MeasuredBand measured_band(float low, float high, float sample_rate);

// [any-thread] A band starting at frequency f, its sums still zero: the angles of f, weight 1/f and
// the report band of f.
FitBand band_starting_at(float f, float sample_rate);

// [any-thread] Fill dry_power and total_weight from the bands, in band order.
void finish_fit_problem(FitProblem& problem);

// [worker] The problem from the averaged spectra between band.low and band.high. Reuses the problem's
// storage, so it allocates only when the band list outgrows what it held before.
void build_fit_problem(const AveragedSpectra& spectra, MeasuredBand band, FitProblem& problem);

// [any-thread] The coherent share: the weighted fraction of the bands' cross spectrum that lies in
// coherent bins, 0..1, and the weight W behind it (0 without any cross spectrum).
struct CoherentShare {
  float share = 0.0f;
  float weight = 0.0f;
};
CoherentShare coherent_share(const FitProblem& problem);

}  // namespace tessel
