/*
 * Gathers averaged spectra into bands of 1/32 octave and derives the totals the fit is measured
 * against. build_fit_problem opens each band with band_starting_at, adds bins to it and pushes it
 * into FitBands. It ends with finish_fit_problem, which has to run after the last band because it
 * sums over them all. coherent_share reads the bands alone and needs neither total.
 */
#include "fit_problem.h"

#include <cmath>
#include <limits>

#include "averaged_spectra.h"

namespace tessel {

FitBand FitBands::operator[](std::size_t i) const {
  FitBand b;
  b.coherent = {coherent_re[i], coherent_im[i]};
  b.cross = {cross_re[i], cross_im[i]};
  b.report_band = report_band[i];
  b.cos_w = cos_w[i];
  b.sin_w = sin_w[i];
  b.cos_2w = cos_2w[i];
  b.sin_2w = sin_2w[i];
  b.weight = weight[i];
  b.power = power[i];
  return b;
}

// Each array gets one entry per call: size() looks at weight alone, so an array left out would
// fall out of step with the index.
void FitBands::push_back(const FitBand& b) {
  coherent_re.push_back(b.coherent.real());
  coherent_im.push_back(b.coherent.imag());
  cross_re.push_back(b.cross.real());
  cross_im.push_back(b.cross.imag());
  report_band.push_back(b.report_band);
  cos_w.push_back(b.cos_w);
  sin_w.push_back(b.sin_w);
  cos_2w.push_back(b.cos_2w);
  sin_2w.push_back(b.sin_2w);
  weight.push_back(b.weight);
  power.push_back(b.power);
}

void FitBands::clear() {
  for (auto* v : {&coherent_re, &coherent_im, &cross_re, &cross_im, &cos_w, &sin_w, &cos_2w, &sin_2w, &weight, &power})
    v->clear();
  report_band.clear();
}

void FitBands::reserve(std::size_t n) {
  for (auto* v : {&coherent_re, &coherent_im, &cross_re, &cross_im, &cos_w, &sin_w, &cos_2w, &sin_2w, &weight, &power})
    v->reserve(n);
  report_band.reserve(n);
}

// At 48000 Hz a High of 30000 becomes 21600 and a Low of 15000 becomes 10800, which leaves at
// least an octave. fmin passes over a NaN, so a NaN High or Low takes its limit.
MeasuredBand measured_band(float low, float high, float sample_rate) {
  const float limit = 0.45f * sample_rate;
  const float h = std::isnan(limit) ? high : std::fmin(high, limit);
  const float half = h / 2.0f;
  const float l = std::isnan(half) ? low : std::fmin(low, half);
  return {l, h};
}

void finish_fit_problem(FitProblem& problem) {
  const FitBands& b = problem.bands;
  problem.dry_power.fill(0.0f);
  problem.total_weight = 0.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    problem.dry_power[b.report_band[i]] += 2.0f * b.cross_re[i] + b.power[i];
    problem.total_weight += std::abs(std::complex<float>(b.coherent_re[i], b.coherent_im[i])) * b.weight[i];
  }
}

// f must be above zero, as the weight is 1/f; residual_peak gets the frequency back as 1/weight.
FitBand band_starting_at(float f, float sample_rate) {
  FitBand band;
  const float w = 6.2831855f * f / sample_rate;
  band.cos_w = std::cos(w);
  band.sin_w = std::sin(w);
  band.cos_2w = std::cos(2.0f * w);
  band.sin_2w = std::sin(2.0f * w);
  band.weight = 1.0f / f;
  band.report_band = report_band(f);
  return band;
}

namespace {
// Group index of a frequency: 1/32 octave steps from low, truncated with saturation like a cast.
std::uint64_t group_of(float f, float low) {
  // With low at 100 Hz, 102 Hz gives 0.91 and falls in group 0, while 103 Hz gives 1.36 and falls
  // in group 1.
  const float g = 32.0f * std::log2(f / low);
  if (!(g > 0.0f)) return 0;
  if (g >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(g);
}
}  // namespace

void build_fit_problem(const AveragedSpectra& spectra, MeasuredBand band, FitProblem& problem) {
  const float sr = spectra.sample_rate();
  const std::size_t n = spectra.fft_size();
  const auto& cross = spectra.cross();
  const auto& main_power = spectra.main_power();
  const auto& side_power = spectra.side_power();
  problem.sample_rate = sr;
  problem.bands.clear();
  FitBand current;
  std::uint64_t current_group = 0;
  bool open = false;
  // Bin 0 is left out: its frequency is 0, which has no finite logarithm or 1/f.
  for (std::size_t k = 1; k <= n / 2; ++k) {
    const float f = static_cast<float>(k) * sr / static_cast<float>(n);
    if (f < band.low || f > band.high) continue;
    const std::uint64_t group = group_of(f, band.low);
    if (!open || group != current_group) {
      if (open) problem.bands.push_back(current);
      current = band_starting_at(f, sr);
      current_group = group;
      open = true;
    }
    const float p = main_power[k] * side_power[k];
    if (p > 0.0f) {
      const std::complex<float> c = cross[k];
      // Main 4, side 1 and a cross of 1 give 0.25, so that bin stays out of coherent but still
      // counts in cross and power.
      const float gamma2 = std::fmin(1.0f, (c.real() * c.real() + c.imag() * c.imag()) / p);
      if (gamma2 >= 0.3f) current.coherent += c;
    }
    current.cross += cross[k];
    current.power += main_power[k] + side_power[k];
  }
  // The loop pushes a band only when the next one opens, so the last is still waiting here.
  if (open) problem.bands.push_back(current);
  finish_fit_problem(problem);
}

CoherentShare coherent_share(const FitProblem& problem) {
  const FitBands& b = problem.bands;
  float w_sum = 0.0f, c_sum = 0.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float m = std::abs(std::complex<float>(b.cross_re[i], b.cross_im[i]));
    const float mw = m * b.weight[i];
    w_sum += mw;
    const float ratio = m == 0.0f ? 0.0f : std::abs(std::complex<float>(b.coherent_re[i], b.coherent_im[i])) / m;
    c_sum += mw * ratio;
  }
  // Cross magnitudes 4 and 2 with coherent magnitudes 2 and 2, both at weight 0.5, give a share of
  // (1 + 1) / 3 = 0.67.
  return {w_sum > 0.0f ? c_sum / w_sum : 0.0f, w_sum};
}

}  // namespace tessel
