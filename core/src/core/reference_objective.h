// The fit objective exactly as it was computed before the objective was made faster, kept on purpose
// as the oracle: the fast objective must give the same J and flip bit for bit, and a search on either
// must return the same fits. Not used by the plug-in itself, only by tests and benchmarks.
#pragma once

#include <span>

#include "fit_objective.h"

namespace tessel {

// [any-thread] The old path: coefficients (with ln(0.45 × sample rate) and the per-report-band power
// recomputed on every call), the sections' response per chunk of bands, and the per-band sums
// accumulated through arrays indexed by report band.
ObjectiveValue reference_objective(const FitProblem& problem, std::span<const float> params);

// [any-thread] The same signature as the fast paths, for search_fit_with.
ObjectiveValue reference_objective_prepared(const PreparedObjective& prepared, std::span<const float> params);

}  // namespace tessel
