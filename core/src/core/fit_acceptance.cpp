#include "fit_acceptance.h"

#include <cmath>

namespace tessel {

float fit_score(const FitProblem& problem, const BandPowers& a, const BandPowers& b) {
  float dry_total = 0.0f;
  for (float p : problem.dry_power) dry_total += p;
  const float floor = 1e-4f * dry_total;
  float sum = 0.0f;
  int counted = 0;
  for (std::size_t r = 0; r < REPORT_BANDS; ++r) {
    if (!(problem.dry_power[r] > floor) || !(a[r] > 0.0f)) continue;
    sum += 10.0f * std::log10(std::fmax(b[r], 1e-6f * a[r]) / a[r]);
    ++counted;
  }
  return counted == 0 ? 0.0f : sum / static_cast<float>(counted);
}

bool accept(const FitProblem& problem, const Fit& current, const Fit& candidate, float threshold_db,
            std::uint64_t sections) {
  if (candidate == current) return false;
  const float score = fit_score(problem, band_powers(problem, current), band_powers(problem, candidate));
  if (!std::isfinite(score)) return false;
  if (current.count > sections || score >= threshold_db) return true;
  // Fewer sections that the sum does not audibly miss: the simpler alignment spreads the delay less,
  // and one section more must win ADD_SECTION_DB in the search, so the two never take turns.
  return candidate.count < current.count && score > -FEWER_SECTIONS_LOSS_DB;
}

}  // namespace tessel
