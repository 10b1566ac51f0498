// The best polarity-plus-allpass alignment a brute-force search finds within Tessel's limits (at most
// four sections, 30 Hz <= fc <= 0.45 fs, 0.2 <= Q <= 4), judged directly on the level of the sum over
// the report bands (fit_score against the unaligned sum). Slow and thorough: a yardstick for the
// search, never used by the plug-in.
#pragma once

#include <cstddef>

#include "core/chain.h"
#include "core/fit_problem.h"

namespace tessel::testing {

struct BestAlignment {
  Fit fit;                // the loudest alignment found with at most `sections` sections
  float level_db = 0.0f;  // its sum's level over the unaligned sum (fit_score)
};

// [any-thread] The loudest alignment of each size from 0 to `sections`: index k has at most k sections.
std::vector<BestAlignment> best_alignments(const FitProblem& problem, std::size_t sections = 4);

}  // namespace tessel::testing
