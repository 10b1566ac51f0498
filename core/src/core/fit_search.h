// The search for the candidate alignment: no sections, then the best one-section model, then two
// sections grown from it, and so on up to the Sections setting, each level a downhill simplex from
// several seeds; among the levels the fewest sections that come close enough to the best win.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "chain.h"
#include "fit_objective.h"
#include "fit_problem.h"

namespace tessel {

// What a search did, for tests and benchmarks.
struct SearchTrace {
  std::array<Fit, MAX_SECTIONS + 1> candidates{};     // candidate k has k sections
  std::array<float, MAX_SECTIONS + 1> j{};            // their objectives
  std::array<float, MAX_SECTIONS + 1> level_db{};     // their sums' level over the unaligned sum (fit_score)
  float baseline = 0.0f;                              // J of "no alignment", where the margins count from
  std::size_t candidate_count = 0;                    // levels searched + 1
  std::size_t evaluations = 0;                        // objective evaluations inside the simplex searches
  std::size_t chosen = 0;                             // index of the returned candidate
  std::array<std::size_t, MAX_SECTIONS + 1> seeds{};  // seeds tried at each level (index = level)
  std::array<float, MAX_SECTIONS + 1> peak_hz{};      // the residual histogram's peak at each level
};

struct SearchOptions {
  // Let the level of the sum, the measure a candidate is accepted on, choose among the vectors J
  // counts as good at each level (refining on it within J's margin) and decide how many sections are
  // worth it. Only for averages of enough frames: spectra of few frames read related where they are not.
  bool by_level = false;
};

// [worker] The candidate Fit for a problem, with at most min(sections, 4) sections. `current` is the
// alignment in use; its own sections compete as a seed at its size. Deterministic, and allocates nothing.
Fit search_fit(const FitProblem& problem, std::uint64_t sections, const Fit& current, SearchTrace* trace = nullptr,
               SearchOptions options = {});

// [worker] The same search on a given evaluation of the objective (one instruction set, or the kept
// reference path), so tests and benchmarks can hold the paths against each other.
Fit search_fit_with(ObjectiveFunction evaluate, const FitProblem& problem, std::uint64_t sections, const Fit& current,
                    SearchTrace* trace = nullptr, SearchOptions options = {});

}  // namespace tessel
