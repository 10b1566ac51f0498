/*
 * Searches for the loudest alignment of each size by growing it one section at a time. Each level
 * extends the few alignments kept from the level below with a grid of sections, adds random
 * starts, and polishes the most promising with a simplex search. The best polished ones seed the
 * next level, and the loudest becomes that level's answer unless a smaller alignment already
 * matched it. Points are vectors of logarithms, turned into a Fit within the limits each time they
 * are scored.
 */
#include "core/tests/support/best_alignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "core/fit_acceptance.h"
#include "core/fit_objective.h"

namespace tessel::testing {

namespace {

constexpr double MIN_Q = 0.2, MAX_Q = 4.0, MIN_FC = 30.0;

struct Candidate {
  std::vector<double> x;  // ln fc, ln q per section
  bool flip = false;
  double level = -1e9;
};

Fit to_fit(const std::vector<double>& x, bool flip, float fs) {
  Fit f;
  f.count = x.size() / 2;
  for (std::size_t i = 0; i < f.count; ++i) {
    // The simplex moves without bounds in log space, so the limits are applied here: a point may
    // lie outside them, but the fit that is scored and returned does not.
    f.sections[i].fc = float(std::clamp(std::exp(x[2 * i]), MIN_FC, 0.45 * fs));
    f.sections[i].q = float(std::clamp(std::exp(x[2 * i + 1]), MIN_Q, MAX_Q));
  }
  f.flip = flip;
  return f;
}

class Scorer {
 public:
  explicit Scorer(const FitProblem& p) : p_(p) {}
  double operator()(const std::vector<double>& x, bool flip) const {
    return fit_score(p_, p_.dry_power, band_powers(p_, to_fit(x, flip, p_.sample_rate)));
  }

 private:
  const FitProblem& p_;
};

// Nelder-Mead maximising the level, in double precision, restarted until it stops improving.
Candidate polish(const Scorer& score, Candidate c) {
  const std::size_t n = c.x.size();
  if (n == 0) {
    c.level = score(c.x, c.flip);
    return c;
  }
  for (int restart = 0; restart < 4; ++restart) {
    // Each restart builds a full-size simplex around the best point so far, which lets a collapsed
    // one move again. An offset of 0.3 in the logarithm multiplies fc or q by about 1.35.
    std::vector<std::vector<double>> v(n + 1, c.x);
    std::vector<double> f(n + 1);
    for (std::size_t i = 0; i < n; ++i) v[i + 1][i] += 0.3;
    // The simplex steps minimise, so f holds negated levels: the smallest f is the loudest sum.
    for (std::size_t i = 0; i <= n; ++i) f[i] = -score(v[i], c.flip);
    for (int it = 0; it < 400 * int(n); ++it) {
      std::vector<std::size_t> o(n + 1);
      for (std::size_t i = 0; i <= n; ++i) o[i] = i;
      std::sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) { return f[a] < f[b]; });
      const std::size_t best = o[0], worst = o[n], second = o[n - 1];
      if (f[worst] - f[best] < 1e-6) break;
      std::vector<double> centre(n, 0.0);
      for (std::size_t i = 0; i <= n; ++i)
        if (i != worst)
          for (std::size_t d = 0; d < n; ++d) centre[d] += v[i][d] / double(n);
      // Points on the line through the worst vertex and the centre of the others: t = 1 is the
      // worst vertex, 0 the centre, -1 its reflection, -2 the expansion. With centre 2 and worst
      // 3, these give 3, 2, 1 and 0.
      auto along = [&](double t) {
        std::vector<double> y(n);
        for (std::size_t d = 0; d < n; ++d) y[d] = centre[d] + t * (v[worst][d] - centre[d]);
        return y;
      };
      const auto r = along(-1.0);
      const double fr = -score(r, c.flip);
      if (fr < f[best]) {
        const auto e = along(-2.0);
        const double fe = -score(e, c.flip);
        if (fe < fr)
          v[worst] = e, f[worst] = fe;
        else
          v[worst] = r, f[worst] = fr;
      } else if (fr < f[second]) {
        v[worst] = r, f[worst] = fr;
      } else {
        // Contracts towards the better side: halfway to the reflected point if that beat the worst
        // vertex, otherwise halfway to the worst vertex itself.
        const auto k = along(fr < f[worst] ? -0.5 : 0.5);
        const double fk = -score(k, c.flip);
        if (fk < std::min(fr, f[worst])) {
          v[worst] = k, f[worst] = fk;
        } else {
          // No point on the line helped, so every vertex moves halfway to the best one and is
          // scored again.
          for (std::size_t i = 0; i <= n; ++i) {
            if (i == best) continue;
            for (std::size_t d = 0; d < n; ++d) v[i][d] = v[best][d] + 0.5 * (v[i][d] - v[best][d]);
            f[i] = -score(v[i], c.flip);
          }
        }
      }
    }
    const std::size_t best = std::size_t(std::min_element(f.begin(), f.end()) - f.begin());
    // The candidate changes only on a real gain, so polishing never returns a lower level than it
    // was given; c.level must therefore hold its score on entry.
    if (-f[best] <= c.level + 1e-5) break;
    c.x = v[best];
    c.level = -f[best];
  }
  return c;
}

}  // namespace

std::vector<BestAlignment> best_alignments(const FitProblem& problem, std::size_t sections) {
  const Scorer score(problem);
  const float fs = problem.sample_rate;
  std::vector<double> grid_fc, grid_q;
  // Sixth-octave steps from 30 Hz. At 48 kHz the 12 kHz cap applies and gives 52 frequencies, at 8
  // kHz the limit is 3600 Hz.
  for (double f = MIN_FC; f <= std::min(12000.0, 0.45 * fs); f *= std::pow(2.0, 1.0 / 6.0))
    grid_fc.push_back(std::log(f));
  for (double q : {0.2, 0.3, 0.45, 0.7, 1.0, 1.5, 2.2, 3.0, 4.0}) grid_q.push_back(std::log(q));

  std::vector<BestAlignment> out(sections + 1);
  std::vector<Candidate> beam;  // the best few of the level below, both polarities
  // Both polarities enter the first level, as the one that is quieter without sections may win
  // once a section is added.
  for (bool flip : {false, true}) {
    Candidate c;
    c.flip = flip;
    c.level = score(c.x, flip);
    beam.push_back(c);
  }
  std::sort(beam.begin(), beam.end(), [](const Candidate& a, const Candidate& b) { return a.level > b.level; });
  out[0] = {to_fit(beam[0].x, beam[0].flip, fs), float(beam[0].level)};

  // A fixed seed keeps the random starts the same from run to run.
  std::mt19937_64 rng(12345);
  for (std::size_t level = 1; level <= sections; ++level) {
    // Every grid section added to each of the beam's alignments, the best of them polished.
    std::vector<Candidate> tried;
    for (const Candidate& base : beam) {
      for (double lf : grid_fc)
        for (double lq : grid_q) {
          Candidate c = base;
          c.x.push_back(lf);
          c.x.push_back(lq);
          c.level = score(c.x, c.flip);
          tried.push_back(c);
        }
    }
    // Random starts over the whole space, for fits the greedy path cannot reach.
    std::uniform_real_distribution<double> ufc(std::log(MIN_FC), std::log(std::min(12000.0, 0.45 * fs)));
    std::uniform_real_distribution<double> uq(std::log(MIN_Q), std::log(MAX_Q));
    for (int r = 0; r < 400; ++r) {
      Candidate c;
      c.flip = r % 2 == 1;
      for (std::size_t s = 0; s < level; ++s) c.x.push_back(ufc(rng)), c.x.push_back(uq(rng));
      c.level = score(c.x, c.flip);
      tried.push_back(c);
    }
    std::sort(tried.begin(), tried.end(), [](const Candidate& a, const Candidate& b) { return a.level > b.level; });
    std::vector<Candidate> polished;
    // Polishing costs far more than one score, so only the 24 loudest starts get it.
    for (std::size_t i = 0; i < std::min<std::size_t>(24, tried.size()); ++i)
      polished.push_back(polish(score, tried[i]));
    std::sort(polished.begin(), polished.end(),
              [](const Candidate& a, const Candidate& b) { return a.level > b.level; });
    beam.assign(polished.begin(), polished.begin() + std::min<std::size_t>(4, polished.size()));
    const BestAlignment& below = out[level - 1];
    // Falling back to the smaller alignment keeps the levels from dropping as the index grows, and
    // means index k may hold fewer than k sections.
    out[level] = beam[0].level > below.level_db
                     ? BestAlignment{to_fit(beam[0].x, beam[0].flip, fs), float(beam[0].level)}
                     : below;
  }
  return out;
}

}  // namespace tessel::testing
