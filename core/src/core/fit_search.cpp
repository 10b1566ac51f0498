#include "fit_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "fit_acceptance.h"
#include "fit_objective.h"

namespace tessel {

namespace {

constexpr std::size_t HISTOGRAM_BINS = 48;
constexpr std::size_t BUDGET_PER_SECTION = 240;
constexpr float INITIAL_STEP = 0.35f;
// 1 - 0.95 in single precision, the share of the gain over no sections that still counts as "as good".
constexpr float NEAR_SHARE = 0.050000012f;
constexpr float LN_Q_SEED = -0.35667497f;  // ln 0.7
// Choosing by level: a section more must make the sum this much louder (averaged over the report bands)
// to be kept, which is about where a listener starts to hear it; 0.5 dB gave half the gain back.
constexpr float ADD_SECTION_DB = 0.3f;
// ... and the search goes a level deeper while a level still adds this much.
constexpr float DEEPER_DB = 0.1f;
// The level refinement's budget per section, and how many dB a unit of J below the "as good" floor
// costs: far more than any level can win, so the refinement stays where J counts the vector as good.
constexpr std::size_t REFINE_BUDGET_PER_SECTION = 120;
constexpr float DB_PER_J_SHORT = 1000.0f;
// Choosing by level, J still has to count a vector as holding this share of its level's gain over no
// alignment: the level measure alone would chase bands the averages hardly know.
constexpr float LEVEL_NEAR_SHARE = 0.5f;
// The loudest of the good simplex results each get a level refinement of their own: the level's
// landscape has more than one hill near J's top.
constexpr std::size_t LEVEL_REFINED = 2;
// The wide seeds start near where the search already is, so half the budget finds their hill.
constexpr std::size_t WIDE_BUDGET_PER_SECTION = 120;
// Extra seeds for a second, third and fourth section when choosing by level (the first level's fixed
// seeds already span the band): a wide section high up (a gentle phase tilt over the whole band,
// like a short delay) and a wide one at the bottom of the range.
constexpr std::array<std::array<float, 2>, 2> LEVEL_SEEDS = {{
    {8.9871968f, -1.6094379f},   // (8000, 0.2)
    {3.4011974f, -0.91629073f},  // (30, 0.4)
}};

// The level-1 seeds (fc, q) = (120, 0.7), (400, 0.7), (1500, 0.7), (3000, 0.5), (6000, 0.5).
constexpr std::array<std::array<float, 2>, 5> FIXED_SEEDS = {{
    {4.7874918f, -0.35667497f},
    {5.9914646f, -0.35667497f},
    {7.3132205f, -0.35667497f},
    {8.0063677f, -0.6931472f},
    {8.6995144f, -0.6931472f},
}};

// Seeds at one level at most: three around the residual peak, the fixed ones (level 1) or the wide
// ones (deeper), and the alignment in use.
constexpr std::size_t MAX_SEEDS = 3 + std::max(FIXED_SEEDS.size(), LEVEL_SEEDS.size()) + 1;

// IEEE 754 total order as a signed integer key: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int32_t total_order_key(float v) {
  const auto i = std::bit_cast<std::int32_t>(v);
  return i ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(i >> 31) >> 1);
}

struct Vector {
  std::array<float, MAX_PARAMS> x{};
  std::size_t n = 0;
  std::span<const float> span() const { return {x.data(), n}; }
};

struct Vertex {
  std::array<float, MAX_PARAMS> x{};
  float cost = 0.0f;
};

// Downhill simplex over any cost of a parameter vector: Cost is called as cost(values, n).
template <class Cost>
class Simplex {
 public:
  explicit Simplex(Cost& cost) : cost_(cost) {}

  // Minimises the cost from the seed within `budget` evaluations; returns the best vertex.
  Vertex run(const Vector& seed, std::size_t budget) {
    n_ = seed.n;
    for (std::size_t v = 0; v <= n_; ++v) {
      vertices_[v].x = seed.x;
      if (v > 0) vertices_[v].x[v - 1] += INITIAL_STEP;
      vertices_[v].cost = cost(vertices_[v].x);
    }
    std::size_t count = n_ + 1;
    while (count < budget) {
      sort();
      Vertex& best = vertices_[0];
      Vertex& worst = vertices_[n_];
      if (converged()) break;
      std::array<float, MAX_PARAMS> centre{};
      for (std::size_t v = 0; v < n_; ++v)
        for (std::size_t i = 0; i < n_; ++i) centre[i] += vertices_[v].x[i];
      for (std::size_t i = 0; i < n_; ++i) centre[i] /= static_cast<float>(n_);

      Vertex reflected;
      for (std::size_t i = 0; i < n_; ++i) reflected.x[i] = centre[i] - (worst.x[i] - centre[i]);
      reflected.cost = cost(reflected.x);
      if (reflected.cost < best.cost) {
        Vertex expanded;
        for (std::size_t i = 0; i < n_; ++i) expanded.x[i] = centre[i] - 2.0f * (worst.x[i] - centre[i]);
        expanded.cost = cost(expanded.x);
        // J(x_e) > J(x_r), in costs.
        worst = -expanded.cost > -reflected.cost ? expanded : reflected;
        count += 2;
      } else if (reflected.cost < vertices_[n_ - 1].cost) {
        worst = reflected;
        count += 1;
      } else {
        Vertex contracted;
        const bool outside = reflected.cost < worst.cost;
        for (std::size_t i = 0; i < n_; ++i) {
          const float towards = outside ? reflected.x[i] : worst.x[i];
          contracted.x[i] = centre[i] + 0.5f * (towards - centre[i]);
        }
        contracted.cost = cost(contracted.x);
        count += 2;
        const float reflected_cost = std::isnan(reflected.cost) ? worst.cost : reflected.cost;
        if (contracted.cost < std::fmin(worst.cost, reflected_cost)) {
          worst = contracted;
        } else {
          for (std::size_t v = 1; v <= n_; ++v) {
            for (std::size_t i = 0; i < n_; ++i) vertices_[v].x[i] = best.x[i] + 0.5f * (vertices_[v].x[i] - best.x[i]);
            vertices_[v].cost = cost(vertices_[v].x);
          }
          count += n_;
        }
      }
    }
    sort();
    return vertices_[0];
  }

 private:
  float cost(const std::array<float, MAX_PARAMS>& x) { return cost_(x.data(), n_); }

  // Stable insertion sort by cost under the total order.
  void sort() {
    for (std::size_t i = 1; i <= n_; ++i) {
      const Vertex v = vertices_[i];
      const std::int32_t key = total_order_key(v.cost);
      std::size_t j = i;
      for (; j > 0 && total_order_key(vertices_[j - 1].cost) > key; --j) vertices_[j] = vertices_[j - 1];
      vertices_[j] = v;
    }
  }

  bool converged() const {
    if (!(vertices_[n_].cost - vertices_[0].cost < 1e-7f)) return false;
    float spread = 0.0f;
    for (std::size_t v = 1; v <= n_; ++v)
      for (std::size_t i = 0; i < n_; ++i) spread = std::fmax(spread, std::abs(vertices_[v].x[i] - vertices_[0].x[i]));
    return spread < 0.001f;
  }

  Cost& cost_;
  std::size_t n_ = 0;
  std::array<Vertex, MAX_PARAMS + 1> vertices_{};
};

// The third-octave where the model so far leaves the most weighted coherent cross spectrum unaligned.
float residual_peak(const FitProblem& problem, const Vector& best, bool flip) {
  const FitBands& b = problem.bands;
  const float first = b.empty() ? 100.0f : 1.0f / b.weight[0];
  std::array<float, HISTOGRAM_BINS> bins{};
  const SectionCoefficients c = params_to_coefficients(best.span(), problem.sample_rate);
  const float sign = flip ? -1.0f : 1.0f;
  for_each_band_response(b, c, [&](std::size_t k, float h_re, float h_im) {
    const float f = 1.0f / b.weight[k];
    const float position = 3.0f * std::log2(f / first);
    // Truncated like a saturating cast, then capped.
    std::size_t i = 0;
    if (position > 0.0f) i = position >= float(HISTOGRAM_BINS - 1) ? HISTOGRAM_BINS - 1 : std::size_t(position);
    const float magnitude = std::abs(std::complex<float>(b.coherent_re[k], b.coherent_im[k]));
    const float along = h_re * b.coherent_re[k] - h_im * b.coherent_im[k];
    bins[i] += b.weight[k] * (magnitude - sign * along);
  });
  std::size_t peak = 0;
  for (std::size_t i = 1; i < HISTOGRAM_BINS; ++i)
    if (total_order_key(bins[i]) >= total_order_key(bins[peak])) peak = i;  // ties: the higher bin
  return first * std::pow(2.0f, (static_cast<float>(peak) + 0.5f) / 3.0f);
}

Vector extended(const Vector& base, float ln_fc, float ln_q) {
  Vector v = base;
  v.x[v.n] = ln_fc;
  v.x[v.n + 1] = ln_q;
  v.n += 2;
  return v;
}

Fit fit_from(const Vector& v, bool flip, float sample_rate) {
  Fit fit;
  fit.count = v.n / 2;
  for (std::size_t i = 0; i < fit.count; ++i) {
    fit.sections[i].fc = std::clamp(std::exp(v.x[2 * i]), 30.0f, 0.45f * sample_rate);
    fit.sections[i].q = std::clamp(std::exp(v.x[2 * i + 1]), 0.2f, 4.0f);
  }
  fit.flip = flip;
  return fit;
}

// J of the model without sections and without the flip: the unaligned sum, which loses no level.
float unflipped_empty_j(const FitProblem& problem) {
  const FitBands& b = problem.bands;
  float s = 0.0f;
  for (std::size_t k = 0; k < b.size(); ++k) s += b.coherent_re[k] * b.weight[k];
  return s / problem.total_weight;
}

// The J "as good" margin of a level or of the whole search: a share of the gain over no alignment.
float near_margin(float j, float baseline, float share = NEAR_SHARE) {
  return std::fmax(0.001f, share * (j - baseline));
}

}  // namespace

Fit search_fit(const FitProblem& problem, std::uint64_t sections, const Fit& current, SearchTrace* trace,
               SearchOptions options) {
  return search_fit_with(objective, problem, sections, current, trace, options);
}

Fit search_fit_with(ObjectiveFunction evaluate, const FitProblem& problem, std::uint64_t sections, const Fit& current,
                    SearchTrace* trace, SearchOptions options) {
  const PreparedObjective prepared = prepare_objective(problem);
  const std::size_t levels = static_cast<std::size_t>(std::min<std::uint64_t>(sections, MAX_SECTIONS));
  std::array<Fit, MAX_SECTIONS + 1> candidates{};
  std::array<float, MAX_SECTIONS + 1> j{};
  std::array<float, MAX_SECTIONS + 1> level_db{};
  std::size_t evaluations = 0;
  std::array<std::size_t, MAX_SECTIONS + 1> seeds_tried{};
  std::array<float, MAX_SECTIONS + 1> peaks{};

  auto j_cost = [&](const float* x, std::size_t n) {
    ++evaluations;
    return -evaluate(prepared, {x, n}).j;
  };
  // The measure a candidate is accepted on: by how many dB the vector's sum is louder than the
  // unaligned sum, on average over the report bands.
  auto level_of = [&](const float* x, std::size_t n, float* j_out) {
    BandPowers aligned;
    const ObjectiveValue v = objective_with_powers(prepared, {x, n}, aligned);
    if (j_out) *j_out = v.j;
    return fit_score(problem, problem.dry_power, aligned);
  };
  float j_floor = 0.0f;
  auto level_cost = [&](const float* x, std::size_t n) {
    ++evaluations;
    float jv = 0.0f;
    const float level = level_of(x, n, &jv);
    return -level + DB_PER_J_SHORT * std::fmax(0.0f, j_floor - jv);
  };

  Vector best;
  const ObjectiveValue none = evaluate(prepared, best.span());
  candidates[0].flip = none.flip;
  j[0] = none.j;
  level_db[0] = level_of(nullptr, 0, nullptr);
  bool best_flip = none.flip;
  std::size_t candidate_count = 1;
  // "No alignment" for the margins: J₀ may be the flipped model's, which can lose far more level than
  // the unaligned sum does; the unflipped model without sections is the sum as it is.
  const float baseline = std::fmax(none.j, unflipped_empty_j(problem));

  Simplex j_simplex(j_cost);
  Simplex level_simplex(level_cost);
  for (std::size_t level = 1; level <= levels; ++level) {
    const float peak = residual_peak(problem, best, best_flip);
    peaks[level] = peak;
    std::array<Vector, MAX_SEEDS> seeds;
    std::size_t seed_count = 0;
    seeds[seed_count++] = extended(best, std::log(peak), LN_Q_SEED);
    seeds[seed_count++] = extended(best, std::log(0.4f * peak), LN_Q_SEED);
    seeds[seed_count++] = extended(best, std::log(2.5f * peak), LN_Q_SEED);
    if (level == 1)
      for (const auto& s : FIXED_SEEDS) seeds[seed_count++] = extended(Vector{}, s[0], s[1]);
    const std::size_t first_wide = seed_count;
    if (options.by_level && level > 1)
      for (const auto& s : LEVEL_SEEDS) seeds[seed_count++] = extended(best, s[0], s[1]);
    const std::size_t end_wide = seed_count;
    if (current.count == level) {
      Vector own;
      for (std::size_t i = 0; i < level; ++i)
        own = extended(own, std::log(current.sections[i].fc), std::log(current.sections[i].q));
      seeds[seed_count++] = own;
    }

    seeds_tried[level] = seed_count;
    std::array<Vector, MAX_SEEDS> results;
    std::array<float, MAX_SEEDS> result_cost{};
    std::size_t won = 0;
    for (std::size_t s = 0; s < seed_count; ++s) {
      const Vertex v = j_simplex.run(
          seeds[s], (s >= first_wide && s < end_wide ? WIDE_BUDGET_PER_SECTION : BUDGET_PER_SECTION) * level);
      results[s].x = v.x;
      results[s].n = seeds[s].n;
      result_cost[s] = v.cost;
      if (s == 0 || v.cost < result_cost[won]) won = s;
    }
    Vector winner = results[won];
    ObjectiveValue value = evaluate(prepared, winner.span());

    if (options.by_level) {
      // J keeps the landscape; among the vectors it counts as good at this level, the loudest sum wins.
      j_floor = value.j - near_margin(value.j, baseline, LEVEL_NEAR_SHARE);
      std::array<float, MAX_SEEDS> levels_of{};
      std::array<std::size_t, MAX_SEEDS> order{};
      std::size_t good = 0;
      for (std::size_t s = 0; s < seed_count; ++s) {
        if (!(-result_cost[s] >= j_floor)) continue;
        levels_of[s] = level_of(results[s].x.data(), results[s].n, nullptr);
        order[good++] = s;
      }
      // The loudest first, ties in seed order (an insertion sort: std::stable_sort may allocate).
      for (std::size_t i = 1; i < good; ++i)
        for (std::size_t k = i; k > 0 && levels_of[order[k]] > levels_of[order[k - 1]]; --k)
          std::swap(order[k], order[k - 1]);
      float winner_level = level_of(winner.x.data(), winner.n, nullptr);
      if (good > 0 && levels_of[order[0]] > winner_level) {
        winner = results[order[0]];
        winner_level = levels_of[order[0]];
      }
      // With no result above the floor (non-finite J), the winner itself is refined.
      const std::size_t refined_count = good == 0 ? 1 : std::min(good, LEVEL_REFINED);
      for (std::size_t i = 0; i < refined_count; ++i) {
        const Vector start = good == 0 ? winner : results[order[i]];
        const Vertex refined = level_simplex.run(start, REFINE_BUDGET_PER_SECTION * level);
        float refined_j = 0.0f;
        const float refined_level = level_of(refined.x.data(), start.n, &refined_j);
        if (refined_j >= j_floor && refined_level > winner_level) {
          winner.x = refined.x;
          winner_level = refined_level;
        }
      }
      value = evaluate(prepared, winner.span());
    }
    candidates[level] = fit_from(winner, value.flip, problem.sample_rate);
    j[level] = value.j;
    level_db[level] = level_of(winner.x.data(), winner.n, nullptr);
    best = winner;
    best_flip = value.flip;
    candidate_count = level + 1;

    if (level >= 2 && level < levels) {
      float previous = std::numeric_limits<float>::quiet_NaN();
      float previous_db = std::numeric_limits<float>::quiet_NaN();
      for (std::size_t k = 0; k < level; ++k) {
        previous = std::fmax(previous, j[k]);
        previous_db = std::fmax(previous_db, level_db[k]);
      }
      const bool j_gains = !(value.j - previous < near_margin(previous, baseline));
      const bool level_gains = options.by_level && level_db[level] - previous_db >= DEEPER_DB;
      if (!j_gains && !level_gains) break;
    }
  }

  std::size_t chosen = 0;
  if (options.by_level) {
    // A section more only where it buys an audible gain in the level the candidate is accepted on.
    float loudest = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t k = 0; k < candidate_count; ++k) loudest = std::fmax(loudest, level_db[k]);
    for (std::size_t k = 0; k < candidate_count; ++k) {
      if (level_db[k] > loudest - ADD_SECTION_DB) {
        chosen = k;
        break;
      }
    }
  } else {
    float j_max = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t k = 0; k < candidate_count; ++k) j_max = std::fmax(j_max, j[k]);
    const float margin = near_margin(j_max, baseline);
    for (std::size_t k = 0; k < candidate_count; ++k) {
      if (j[k] >= j_max - margin) {
        chosen = k;
        break;
      }
    }
  }
  if (trace) {
    trace->candidates = candidates;
    trace->j = j;
    trace->level_db = level_db;
    trace->baseline = baseline;
    trace->candidate_count = candidate_count;
    trace->evaluations = evaluations;
    trace->chosen = chosen;
    trace->seeds = seeds_tried;
    trace->peak_hz = peaks;
  }
  return candidates[chosen];
}

}  // namespace tessel
