/*
 * Turns a parameter vector into all-pass sections and scores how well they line up the two layers
 * of a FitProblem. A search calls prepare_objective once and then an objective variant per vector;
 * the variants share evaluate and differ in the band-sum function or in handing back the aligned
 * powers. band_powers starts from a finished Fit instead and walks the bands through
 * sections_at_bands. PreparedObjective holds values derived from the bands, so changed bands need
 * a new prepare_objective call.
 */
#include "fit_objective.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "allpass_response.h"

namespace tessel {

namespace {

// fmax and fmin as the C library defines them (a NaN argument yields the other one), written out so
// they compile inline instead of as library calls. They may differ from the library only on zeros of
// opposite sign, which no caller here can pass.
inline float max_num(float a, float b) { return (a < b || a != a) ? b : a; }
inline float min_num(float a, float b) { return (b < a || a != a) ? b : a; }

SectionCoefficients coefficients(std::span<const float> params, float sample_rate, float fc_max, float ln_fc_max) {
  SectionCoefficients out;
  out.count = std::min(params.size() / 2, MAX_SECTIONS);
  for (std::size_t i = 0; i < out.count; ++i) {
    // Clamping before the exponential keeps it finite; the second clamp, on fc and q themselves,
    // catches rounding at the limits and NaN.
    const float x = params[2 * i], y = params[2 * i + 1];
    // fmax/fmin treat NaN as missing, so a NaN value lands on the lower limit.
    const float fc = min_num(max_num(std::exp(std::clamp(x, LN_FC_MIN, ln_fc_max)), 30.0f), fc_max);
    const float q = min_num(max_num(std::exp(std::clamp(y, LN_Q_MIN, LN_Q_MAX)), 0.2f), 4.0f);
    out.sections[i] = section_coefficients(fc, q, sample_rate);
    // An ln fc 0.5 below LN_FC_MIN still builds a 30 Hz section but adds 0.5 here, and evaluate
    // takes the squared sum, 0.25, off J. Past a limit the filter stops changing, so this slope is
    // what leads a search back. A NaN adds nothing.
    out.penalty += max_num(0.0f, LN_FC_MIN - x) + max_num(0.0f, x - ln_fc_max) + max_num(0.0f, LN_Q_MIN - y) +
                   max_num(0.0f, y - LN_Q_MAX);
  }
  return out;
}

// 10·log10(1.2) is 0.79 dB: a band whose dry-to-aligned ratio is at most 1.2 cannot lose the 1 dB
// where its penalty starts, so its logarithm is not needed.
constexpr float PENALTY_FREE_RATIO = 1.2f;

ObjectiveValue evaluate(const PreparedObjective& prepared, std::span<const float> params, BandSumsFunction sums,
                        BandPowers* aligned_out = nullptr) {
  const FitProblem& problem = *prepared.problem;
  const SectionCoefficients c = coefficients(params, problem.sample_rate, prepared.fc_max, prepared.ln_fc_max);
  SectionTerms st;
  st.count = c.count;
  for (std::size_t i = 0; i < MAX_SECTIONS; ++i) {
    st.a1[i] = c.sections[i].a1;
    st.a2[i] = c.sections[i].a2;
  }
  const FitBands& b = problem.bands;
  const BandArrays arrays{b.cos_w.data(),       b.sin_w.data(),       b.cos_2w.data(), b.sin_2w.data(),
                          b.coherent_re.data(), b.coherent_im.data(), b.weight.data(), b.cross_re.data(),
                          b.cross_im.data(),    b.report_band.data(), b.size(),        prepared.runs.data(),
                          prepared.run_count};
  float s = 0.0f;
  BandPowers turned{};
  sums(arrays, st, s, turned.data());

  // The flip negates the whole sum, so its sign alone settles the polarity and |s| is the value
  // reached. The 2 comes from |a + b|² = |a|² + |b|² + 2·Re(cross); flipping one layer makes it
  // -2.
  const bool flip = s < 0.0f;
  const float d = flip ? -2.0f : 2.0f;
  if (aligned_out)
    for (std::size_t k = 0; k < REPORT_BANDS; ++k) (*aligned_out)[k] = d * turned[k] + prepared.power[k];
  float g = c.penalty * c.penalty;
  for (std::size_t k = 0; k < REPORT_BANDS; ++k) {
    const float dry = problem.dry_power[k];
    if (!(dry > 0.0f)) continue;
    const float aligned = d * turned[k] + prepared.power[k];
    // The floor of a millionth of dry caps the loss at 60 dB and keeps the logarithm finite when
    // the aligned power is zero, negative or NaN.
    const float ratio = dry / max_num(aligned, 1e-6f * dry);
    if (!(ratio > PENALTY_FREE_RATIO)) continue;
    const float loss = 10.0f * std::log10(ratio);
    // Dry 4 against aligned 1 is a loss of 6.02 dB, 5.02 above the free 1 dB, and costs 0.05 ×
    // 25.2 = 1.26 of J.
    if (loss > 1.0f) g += 0.05f * ((loss - 1.0f) * (loss - 1.0f));
  }
  return {std::abs(s) / problem.total_weight - g, flip};
}

}  // namespace

SectionCoefficients params_to_coefficients(std::span<const float> params, float sample_rate) {
  const float fc_max = 0.45f * sample_rate;
  return coefficients(params, sample_rate, fc_max, std::log(fc_max));
}

PreparedObjective prepare_objective(const FitProblem& problem) {
  PreparedObjective p;
  p.problem = &problem;
  p.fc_max = 0.45f * problem.sample_rate;
  p.ln_fc_max = std::log(p.fc_max);
  const FitBands& b = problem.bands;
  for (std::size_t k = 0; k < b.size(); ++k) p.power[b.report_band[k]] += b.power[k];
  // Runs of report bands; a report band met again after its run (or out of range) means no runs.
  std::array<bool, REPORT_BANDS> seen{};
  // A run stores the index past its last band, then its report band: 3, 3, 5 gives {2, 3} and {3,
  // 5}. Since seen admits a report band once, run_count cannot pass the size of runs.
  for (std::size_t k = 0; k < b.size(); ++k) {
    const std::uint32_t r = b.report_band[k];
    if (k > 0 && r == b.report_band[k - 1]) {
      ++p.runs[p.run_count - 1].end;
      continue;
    }
    if (r >= REPORT_BANDS || seen[r]) {
      p.run_count = 0;
      break;
    }
    seen[r] = true;
    p.runs[p.run_count++] = {static_cast<std::uint32_t>(k + 1), r};
  }
  p.band_sums = avx2_supported() ? band_sums_avx2 : band_sums_sse2;
  return p;
}

ObjectiveValue objective(const PreparedObjective& prepared, std::span<const float> params) {
  return evaluate(prepared, params, prepared.band_sums);
}

ObjectiveValue objective_with_powers(const PreparedObjective& prepared, std::span<const float> params,
                                     BandPowers& aligned) {
  return evaluate(prepared, params, prepared.band_sums, &aligned);
}

ObjectiveValue objective(const FitProblem& problem, std::span<const float> params) {
  return objective(prepare_objective(problem), params);
}

ObjectiveValue objective_sse2(const PreparedObjective& prepared, std::span<const float> params) {
  return evaluate(prepared, params, band_sums_sse2);
}

ObjectiveValue objective_avx2(const PreparedObjective& prepared, std::span<const float> params) {
  return evaluate(prepared, params, band_sums_avx2);
}

// The first section writes h_re and h_im and later ones multiply into them, so the buffers need no
// clearing beforehand. With no sections the response is 1.
void sections_at_bands(const FitBands& bands, std::size_t first, std::size_t count, const SectionCoefficients& c,
                       float* h_re, float* h_im) {
  const float* cw = bands.cos_w.data() + first;
  const float* sw = bands.sin_w.data() + first;
  const float* c2w = bands.cos_2w.data() + first;
  const float* s2w = bands.sin_2w.data() + first;
  if (c.count == 0) {
    std::fill(h_re, h_re + count, 1.0f);
    std::fill(h_im, h_im + count, 0.0f);
    return;
  }
  {
    const float a1 = c.sections[0].a1, a2 = c.sections[0].a2;
    for (std::size_t j = 0; j < count; ++j) section_response(a1, a2, cw[j], sw[j], c2w[j], s2w[j], h_re[j], h_im[j]);
  }
  for (std::size_t i = 1; i < c.count; ++i) {
    const float a1 = c.sections[i].a1, a2 = c.sections[i].a2;
    for (std::size_t j = 0; j < count; ++j) {
      float ar, ai;
      section_response(a1, a2, cw[j], sw[j], c2w[j], s2w[j], ar, ai);
      // Both old parts are copied first, because h_re[j] is overwritten before h_im[j] is worked
      // out.
      const float hr = h_re[j], hi = h_im[j];
      h_re[j] = hr * ar - hi * ai;
      h_im[j] = hr * ai + hi * ar;
    }
  }
}

// No turn of phase lifts Re(cross) above |cross|, so this is the ceiling for band_powers, up to
// rounding. Cross 3+4i with power 12 gives 2·5 + 12 = 22, against 2·3 + 12 = 18 unaligned.
BandPowers perfect_band_powers(const FitProblem& problem) {
  const FitBands& b = problem.bands;
  BandPowers out{};
  for (std::size_t k = 0; k < b.size(); ++k)
    out[b.report_band[k]] += 2.0f * std::abs(std::complex<float>(b.cross_re[k], b.cross_im[k])) + b.power[k];
  return out;
}

// swapped must be a different object from problem, as its bands are cleared before the source is
// read.
void swap_layers(const FitProblem& problem, FitProblem& swapped) {
  const FitBands& from = problem.bands;
  FitBands& to = swapped.bands;
  to.clear();
  for (std::size_t k = 0; k < from.size(); ++k) {
    FitBand band = from[k];
    band.coherent = std::conj(band.coherent);
    band.cross = std::conj(band.cross);
    to.push_back(band);
  }
  // Conjugation leaves Re(cross) and |coherent| as they were, so both totals carry over without
  // finish_fit_problem.
  swapped.dry_power = problem.dry_power;
  swapped.sample_rate = problem.sample_rate;
  swapped.total_weight = problem.total_weight;
}

BandPowers band_powers(const FitProblem& problem, const Fit& fit) {
  SectionCoefficients c;
  c.count = static_cast<std::size_t>(std::min<std::uint64_t>(fit.count, MAX_SECTIONS));
  for (std::size_t i = 0; i < c.count; ++i)
    c.sections[i] = section_coefficients(fit.sections[i].fc, fit.sections[i].q, problem.sample_rate);
  const FitBands& b = problem.bands;
  const float d = fit.flip ? -2.0f : 2.0f;
  BandPowers out{};
  for_each_band_response(b, c, [&](std::size_t k, float h_re, float h_im) {
    // Power is added band by band here, while evaluate adds a total summed beforehand, so the two
    // agree only up to rounding.
    out[b.report_band[k]] += d * (h_re * b.cross_re[k] - h_im * b.cross_im[k]) + b.power[k];
  });
  return out;
}

}  // namespace tessel
