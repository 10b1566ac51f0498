/*
 * Scores a set of section parameters against a fit problem. The parameters become clamped filter
 * coefficients plus a penalty, the cascade's complex response is worked out chunk by chunk, and a
 * visitor gathers a weighted coherence sum and per-report-band powers from it. The result is the
 * normalized size of that sum less the penalties, with the polarity that suits its sign. Float
 * additions depend on order, so regrouping any sum here can change the last bits.
 */
#include "reference_objective.h"

#include <algorithm>
#include <cmath>

#include "allpass_response.h"

namespace tessel {

namespace {

// The old coefficients step, unchanged.
SectionCoefficients reference_params_to_coefficients(std::span<const float> params, float sample_rate) {
  SectionCoefficients out;
  const float fc_max = 0.45f * sample_rate;
  const float ln_fc_max = std::log(fc_max);
  // Parameters come in pairs, log frequency then log Q; an odd last value and pairs past
  // MAX_SECTIONS are ignored.
  out.count = std::min(params.size() / 2, MAX_SECTIONS);
  for (std::size_t i = 0; i < out.count; ++i) {
    const float x = params[2 * i], y = params[2 * i + 1];
    // fmax/fmin treat NaN as missing, so a NaN value lands on the lower limit.
    const float fc = std::fmin(std::fmax(std::exp(std::clamp(x, LN_FC_MIN, ln_fc_max)), 30.0f), fc_max);
    const float q = std::fmin(std::fmax(std::exp(std::clamp(y, LN_Q_MIN, LN_Q_MAX)), 0.2f), 4.0f);
    out.sections[i] = section_coefficients(fc, q, sample_rate);
    // The filter uses the clamped values, so this distance outside the limits, in log units, is
    // what still tells a search how far out it is. An x 0.3 too high and a y 0.1 too low give 0.4,
    // which is squared later to 0.16.
    out.penalty += std::fmax(0.0f, LN_FC_MIN - x) + std::fmax(0.0f, x - ln_fc_max) + std::fmax(0.0f, LN_Q_MIN - y) +
                   std::fmax(0.0f, y - LN_Q_MAX);
  }
  return out;
}

// The old per-chunk response, unchanged.
constexpr std::size_t REFERENCE_CHUNK = 64;
void reference_sections_at_bands(const FitBands& bands, std::size_t first, std::size_t count,
                                 const SectionCoefficients& c, float* h_re, float* h_im) {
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
      // Both old parts are copied first, because the new imaginary part needs the real part from
      // before this multiplication.
      const float hr = h_re[j], hi = h_im[j];
      h_re[j] = hr * ar - hi * ai;
      h_im[j] = hr * ai + hi * ar;
    }
  }
}

// Visits the bands in rising order with their absolute index; 100 bands run as chunks of 64 and
// 36.
template <class Visit>
void reference_for_each_band_response(const FitBands& bands, const SectionCoefficients& c, Visit&& visit) {
  float h_re[REFERENCE_CHUNK], h_im[REFERENCE_CHUNK];
  for (std::size_t first = 0; first < bands.size(); first += REFERENCE_CHUNK) {
    const std::size_t count = std::min(REFERENCE_CHUNK, bands.size() - first);
    reference_sections_at_bands(bands, first, count, c, h_re, h_im);
    for (std::size_t j = 0; j < count; ++j) visit(first + j, h_re[j], h_im[j]);
  }
}

}  // namespace

ObjectiveValue reference_objective(const FitProblem& problem, std::span<const float> params) {
  const SectionCoefficients c = reference_params_to_coefficients(params, problem.sample_rate);
  const FitBands& b = problem.bands;
  float s = 0.0f;
  BandPowers turned{}, power{};
  reference_for_each_band_response(b, c, [&](std::size_t k, float h_re, float h_im) {
    s += (h_re * b.coherent_re[k] - h_im * b.coherent_im[k]) * b.weight[k];
    const std::uint32_t r = b.report_band[k];
    turned[r] += h_re * b.cross_re[k] - h_im * b.cross_im[k];
    power[r] += b.power[k];
  });
  // A negative sum means the layers add better with one inverted, so the cross term in each band's
  // power changes sign too.
  const bool flip = s < 0.0f;
  const float d = flip ? -2.0f : 2.0f;
  float g = c.penalty * c.penalty;
  for (std::size_t r = 0; r < REPORT_BANDS; ++r) {
    const float dry = problem.dry_power[r];
    if (!(dry > 0.0f)) continue;
    const float aligned = d * turned[r] + power[r];
    // The floor keeps the logarithm finite when the aligned power is zero or negative, and caps
    // the loss at 60 dB.
    const float loss = 10.0f * std::log10(dry / std::fmax(aligned, 1e-6f * dry));
    // The first 1 dB of loss in a band is free; a loss of 3 dB costs 0.05 * 4 = 0.2.
    if (loss > 1.0f) g += 0.05f * ((loss - 1.0f) * (loss - 1.0f));
  }
  return {std::abs(s) / problem.total_weight - g, flip};
}

ObjectiveValue reference_objective_prepared(const PreparedObjective& prepared, std::span<const float> params) {
  return reference_objective(*prepared.problem, params);
}

}  // namespace tessel
