// Comparing two alignments by the level of the sum they give, and the rule by which a candidate
// replaces the alignment in use.
#pragma once

#include <cstdint>

#include "chain.h"
#include "fit_objective.h"
#include "fit_problem.h"

namespace tessel {

// [any-thread] By how many dB b is louder than a, on average over the report bands that carry at least
// 1/10000 of the dry power; any single band counts as at most 60 dB quieter. 0 when no band counts.
float fit_score(const FitProblem& problem, const BandPowers& a, const BandPowers& b);

// A candidate with fewer sections than the current fit loses at most this much: less than anyone hears.
inline constexpr float FEWER_SECTIONS_LOSS_DB = 0.1f;

// [any-thread] Whether `candidate` replaces `current`: it must differ from it and make the sum louder
// by at least threshold_db (0.3 dB in FOLLOW, 0.1 dB in LEARN and when leaving LEARN). A current
// fit that uses more sections than the Sections setting allows is no longer the one to beat: any
// different candidate with a finite score replaces it, so lowering Sections shrinks the alignment
// at the next fit attempt. A candidate with fewer sections whose sum is less than
// FEWER_SECTIONS_LOSS_DB quieter replaces it too.
bool accept(const FitProblem& problem, const Fit& current, const Fit& candidate, float threshold_db,
            std::uint64_t sections);

}  // namespace tessel
