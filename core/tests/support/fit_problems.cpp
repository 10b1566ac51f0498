/*
 * Builds fit problems either from a formula or from sample buffers. formula_problem walks a
 * logarithmic frequency grid, asks a callback for each band's spectra and closes the result with
 * finish_fit_problem once the bands are in. sidechain_through and main_through supply callbacks
 * that differ only in conjugating the response. whole_pair_problems instead averages the samples
 * first, then derives the second problem by swapping the first.
 */
#include "fit_problems.h"

#include <cmath>
#include <numbers>

#include "core/averaged_spectra.h"
#include "core/fit_objective.h"
#include "core/settings.h"

namespace tessel::testing {

FitProblem formula_problem(float fs, float low, float high, const std::function<BandShape(float f)>& band_at) {
  FitProblem problem;
  problem.sample_rate = fs;
  for (int i = 0;; ++i) {
    // Computed from the index, so rounding does not build up from band to band: from 60 Hz, i = 32
    // gives 120 Hz.
    const float f = low * std::pow(2.0f, static_cast<float>(i) / 32.0f);
    if (f > high) break;
    const BandShape shape = band_at(f);
    // The bands' angles, weight and report band as the analysis gives them.
    FitBand b = band_starting_at(f, fs);
    b.cross = shape.cross;
    b.coherent = shape.coherent ? shape.cross : std::complex<float>{};
    b.power = shape.power;
    problem.bands.push_back(b);
  }
  finish_fit_problem(problem);
  return problem;
}

float bass_power(float f) { return 1000.0f / f; }

namespace {
std::complex<float> response(const Fit& fit, float fs, float f) {
  const auto h = transfer_function(fit, fs, 2 * std::numbers::pi * double(f) / double(fs));
  return {static_cast<float>(h.real()), static_cast<float>(h.imag())};
}
}  // namespace

FitProblem sidechain_through(const Fit& fit, float fs, float low, float high) {
  return formula_problem(fs, low, high, [&](float f) {
    const float p = bass_power(f);
    // 2 * p counts p for each layer, which takes the response to have magnitude 1.
    return BandShape{std::conj(response(fit, fs, f)) * p, 2 * p};
  });
}

FitProblem main_through(const Fit& fit, float fs, float low, float high) {
  return formula_problem(fs, low, high, [&](float f) {
    const float p = bass_power(f);
    return BandShape{response(fit, fs, f) * p, 2 * p};
  });
}

Fit make_fit(std::initializer_list<Section> sections, bool flip) {
  Fit fit;
  for (const Section& s : sections) fit.sections[fit.count++] = s;
  fit.flip = flip;
  return fit;
}

PairProblems whole_pair_problems(const std::vector<float>& main, const std::vector<float>& side, float fs) {
  AveragedSpectra spectra(fs);
  const Settings settings;
  // Whole blocks only: 1000 samples give three blocks, and the last 232 are left out.
  for (std::size_t i = 0; i + 256 <= main.size() && i + 256 <= side.size(); i += 256)
    spectra.push(main.data() + i, side.data() + i, 256, settings);
  PairProblems p;
  build_fit_problem(spectra, measured_band(60, 6000, fs), p.here);
  swap_layers(p.here, p.other);
  return p;
}

}  // namespace tessel::testing
