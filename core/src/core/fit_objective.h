// How good an alignment is for a FitProblem: the parameter vector the search moves in, the objective J
// it maximises, and the per-report-band power of the aligned sum.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "band_sums.h"
#include "chain.h"
#include "fit_problem.h"
#include "report_bands.h"

namespace tessel {

// Parameter vectors hold (ln fc, ln q) per section: at most eight values.
inline constexpr std::size_t MAX_PARAMS = 2 * MAX_SECTIONS;

// Limits of the parameter space (ln 30 Hz, ln 0.2, ln 4); the upper fc limit is ln(0.45 × sample rate).
inline constexpr float LN_FC_MIN = 3.4011974f;
inline constexpr float LN_Q_MIN = -1.609438f;
inline constexpr float LN_Q_MAX = 1.3862944f;

using BandPowers = std::array<float, REPORT_BANDS>;

struct SectionCoefficients {
  std::array<AllpassCoefficients, MAX_SECTIONS> sections{};
  std::size_t count = 0;
  float penalty = 0.0f;  // how far the vector lies outside the limits, in log units
};

// [any-thread] Sections from a parameter vector (even length, at most eight values): values outside the
// limits give the filter at the limit plus a penalty.
SectionCoefficients params_to_coefficients(std::span<const float> params, float sample_rate);

struct ObjectiveValue {
  float j = 0.0f;
  bool flip = false;
};

// What the objective needs of a problem that does not change between evaluations, worked out once.
struct PreparedObjective {
  const FitProblem* problem = nullptr;
  float fc_max = 0.0f;                          // 0.45 × sample rate
  float ln_fc_max = 0.0f;                       // its logarithm
  BandPowers power{};                           // per report band, the bands' power summed in band order
  BandSumsFunction band_sums = band_sums_sse2;  // the widest this processor runs
  // The bands' report bands as runs, when each report band's bands follow one another (0 runs if not).
  std::array<BandRun, REPORT_BANDS> runs{};
  std::size_t run_count = 0;
};

// [any-thread] The problem must outlive the result and stay unchanged while it is used.
PreparedObjective prepare_objective(const FitProblem& problem);

// [any-thread] J of a parameter vector: the weighted mean of how far the coherent cross spectrum points
// along the real axis after the sections (the flip taking the better sign), less a penalty for report
// bands made more than 1 dB quieter than the unaligned sum and for parameters outside their limits.
// Never allocates. The same bits as reference_objective on every path.
ObjectiveValue objective(const PreparedObjective& prepared, std::span<const float> params);
// [any-thread] Prepares and evaluates once; a search prepares once and evaluates many times.
ObjectiveValue objective(const FitProblem& problem, std::span<const float> params);

// [any-thread] The same J and flip (the same bits), and the power of the sum the vector gives per report
// band, as band_powers would give it for that vector's fit up to rounding.
ObjectiveValue objective_with_powers(const PreparedObjective& prepared, std::span<const float> params,
                                     BandPowers& aligned);

// [any-thread] The objective on one instruction set, whatever prepare_objective chose: four lanes,
// and eight (call only where avx2_supported()).
ObjectiveValue objective_sse2(const PreparedObjective& prepared, std::span<const float> params);
ObjectiveValue objective_avx2(const PreparedObjective& prepared, std::span<const float> params);

using ObjectiveFunction = ObjectiveValue (*)(const PreparedObjective& prepared, std::span<const float> params);

// [any-thread] Power of the sum aligned with `fit` (main after the chain plus sidechain) per report band.
BandPowers band_powers(const FitProblem& problem, const Fit& fit);

// [any-thread] Per report band, the power of a perfect alignment: every band's cross spectrum turned in phase.
BandPowers perfect_band_powers(const FitProblem& problem);

// [any-thread] The same measurement seen from the other layer: the sidechain's cross spectrum against
// the main layer (cross and coherent conjugated), the same powers and the same unaligned sum. Reuses
// swapped's storage, so it allocates only when the band list outgrows what it held before.
void swap_layers(const FitProblem& problem, FitProblem& swapped);

// [any-thread] The product of the sections at bands [first, first + count) of the problem, no sign.
// count is at most BAND_CHUNK.
inline constexpr std::size_t BAND_CHUNK = 64;
void sections_at_bands(const FitBands& bands, std::size_t first, std::size_t count, const SectionCoefficients& c,
                       float* h_re, float* h_im);

// [any-thread] Calls visit(k, h_re, h_im) for every band k in order, with the sections' response
// at that band, computed BAND_CHUNK bands at a time.
template <class Visit>
void for_each_band_response(const FitBands& bands, const SectionCoefficients& c, Visit&& visit) {
  float h_re[BAND_CHUNK], h_im[BAND_CHUNK];
  for (std::size_t first = 0; first < bands.size(); first += BAND_CHUNK) {
    const std::size_t count = std::min(BAND_CHUNK, bands.size() - first);
    sections_at_bands(bands, first, count, c, h_re, h_im);
    for (std::size_t j = 0; j < count; ++j) visit(first + j, h_re[j], h_im[j]);
  }
}

}  // namespace tessel
