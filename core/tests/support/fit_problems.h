// Fit problems made from a formula instead of audio: one band per 1/32 octave from low to high, with
// the cross spectrum a function of frequency. Used by the objective and search tests.
#pragma once

#include <complex>
#include <functional>
#include <vector>

#include "core/chain.h"
#include "core/fit_problem.h"

namespace tessel::testing {

struct BandShape {
  std::complex<float> cross;  // main × conj(sidechain)
  float power;                // main power + sidechain power
  bool coherent = true;
};

FitProblem formula_problem(float fs, float low, float high, const std::function<BandShape(float f)>& band_at);

// The layers' spectra |x|² falling like 1/f, as bass material does.
float bass_power(float f);

// The sidechain layer is the main layer through `fit` (a lag Tessel can reproduce on the main layer):
// cross = conj(H)·|x|², computed in 64-bit.
FitProblem sidechain_through(const Fit& fit, float fs, float low = 60, float high = 6000);

// The main layer is the sidechain layer through `fit`: cross = H·|x|².
FitProblem main_through(const Fit& fit, float fs, float low = 60, float high = 6000);

Fit make_fit(std::initializer_list<Section> sections, bool flip = false);

// The problem a pair of layers gives once all of it is averaged (60 Hz to 6 kHz, default settings,
// blocks of 256), and the same spectra with the layers' roles swapped.
struct PairProblems {
  FitProblem here;
  FitProblem other;
};
PairProblems whole_pair_problems(const std::vector<float>& main, const std::vector<float>& side, float fs);

}  // namespace tessel::testing
