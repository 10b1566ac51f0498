// quality_table: how close Tessel brings each of the project's layer pairs to a perfect sum. Runs
// every pair of quality_pairs through the engine and the worker in FOLLOW with LISTEN SUM and prints,
// per pair, the dry sum and Tessel's sum in dB below a perfect sum (the mean over the report bands
// between Low and High, 60 Hz to 6 kHz, from 4 s on), the alignment in use at the end, its delay spread and the last
// status.
//   quality_table [--bands|--trace|--best] [--pair NAME MAIN.f32 SIDE.f32]...
//     --bands adds each band's levels, --trace the searches on the whole pair's spectra, both ways
//     round, --best the brute-force best beside the search's own answers. --pair replaces the
//     project's pairs by layers given as raw 32-bit float mono files at 48 kHz (sox's "-t f32").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/averaged_spectra.h"
#include "core/fit_problem.h"
#include "core/fit_search.h"
#include "core/report_builder.h"
#include "core/tests/support/best_alignment.h"
#include "core/tests/support/engine_run.h"
#include "core/tests/support/fit_problems.h"
#include "core/tests/support/layer_pairs.h"
#include "core/tests/support/sum_level.h"

using namespace tessel;
using namespace tessel::testing;

namespace {

const char* status_name(AnalysisStatus s) {
  switch (s) {
    case AnalysisStatus::Listening: return "Listening";
    case AnalysisStatus::SidechainSilent: return "SidechainSilent";
    case AnalysisStatus::UnderGate: return "UnderGate";
    case AnalysisStatus::Unrelated: return "Unrelated";
    case AnalysisStatus::Late: return "Late";
    case AnalysisStatus::Measuring: return "Measuring";
    case AnalysisStatus::OtherLayer: return "OtherLayer";
  }
  return "?";
}

// The pair's sum with `fit` applied to the main layer, in dB below a perfect sum.
double aligned_db(const LayerPair& pair, const Fit& fit, float fs, std::size_t from) {
  AlignmentChain chain;
  chain.build(fit, fs);
  std::vector<float> sum(pair.main.size());
  for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = chain.process(0, pair.main[i]) + pair.side[i];
  return -log_band_mean_db(band_sum_levels_db(sum, pair.main, pair.side, fs, 60, 6000, from));
}

std::string describe(const Fit& f) {
  std::string s = f.flip ? "flip" : "";
  for (std::size_t i = 0; i < f.count; ++i) {
    char b[48];
    std::snprintf(b, sizeof b, "%s%.0f/%.2f", s.empty() ? "" : " ", double(f.sections[i].fc), double(f.sections[i].q));
    s += b;
  }
  return s.empty() ? "-" : s;
}

// A raw 32-bit float file; empty when it cannot be read.
std::vector<float> read_raw(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> x;
  float v = 0;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) x.push_back(std::isfinite(v) ? v : 0.0f);
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bands = argc > 1 && std::strcmp(argv[1], "--bands") == 0;
  const bool traces = argc > 1 && std::strcmp(argv[1], "--trace") == 0;
  const bool best = argc > 1 && std::strcmp(argv[1], "--best") == 0;
  const float fs = 48000;
  std::vector<LayerPair> given;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pair") != 0) continue;
    if (i + 3 >= argc) {
      std::fprintf(stderr, "quality_table: --pair needs a name and two files\n");
      return 2;
    }
    LayerPair pair{argv[i + 1], read_raw(argv[i + 2]), read_raw(argv[i + 3])};
    const std::size_t n = std::min(pair.main.size(), pair.side.size());
    if (n < static_cast<std::size_t>(6 * fs)) {
      std::fprintf(stderr, "quality_table: %s: the layers need 6 s or more at 48 kHz\n", argv[i + 1]);
      return 2;
    }
    pair.main.resize(n);
    pair.side.resize(n);
    given.push_back(std::move(pair));
    i += 3;
  }
  const auto from = static_cast<std::size_t>(4 * fs);
  std::printf("| pair | dry | Tessel | sections | delay spread | status |\n|---|---|---|---|---|---|\n");
  for (const LayerPair& pair : given.empty() ? quality_pairs(fs, 8) : given) {
    std::vector<float> dry(pair.main.size());
    for (std::size_t i = 0; i < dry.size(); ++i) dry[i] = pair.main[i] + pair.side[i];
    const EngineRun run = run_engine(fs, pair.main, pair.side);
    const auto dry_levels = band_sum_levels_db(dry, pair.main, pair.side, fs, 60, 6000, from);
    const auto levels = band_sum_levels_db(run.out, pair.main, pair.side, fs, 60, 6000, from);
    const AnalysisReport& last = run.reports.back();
    std::string fit = run.heard.flip ? "flip" : "";
    for (std::size_t i = 0; i < run.heard.count; ++i) {
      char b[48];
      std::snprintf(b, sizeof b, "%s%.0f Hz Q %.2f", fit.empty() ? "" : ", ", double(run.heard.sections[i].fc),
                    double(run.heard.sections[i].q));
      fit += b;
    }
    std::printf("| %s | %.2f | %.2f | %u (%s) | %.2f ms | %s (other layer %+.2f dB) |\n", pair.name.c_str(),
                -log_band_mean_db(dry_levels), -log_band_mean_db(levels), unsigned(run.heard.count), fit.c_str(),
                double(delay_spread_ms(run.heard, fs)), status_name(last.status), double(last.other_layer_db));
    if (bands) {
      const EngineRun swapped = run_engine(fs, pair.side, pair.main);
      const auto other = band_sum_levels_db(swapped.out, pair.side, pair.main, fs, 60, 6000, from);
      std::printf("    other ");
      for (double l : other) std::printf(" %6.2f", l);
      std::printf("   (Tessel on the other layer: %.2f, %u sections, delay spread %.2f ms, status %s)\n",
                  -log_band_mean_db(other), unsigned(swapped.heard.count), double(delay_spread_ms(swapped.heard, fs)),
                  status_name(swapped.reports.back().status));
    }
    if (best) {
      const PairProblems problems = whole_pair_problems(pair.main, pair.side, fs);
      const FitProblem &problem = problems.here, &swapped = problems.other;
      for (const bool other : {false, true}) {
        const FitProblem& p = other ? swapped : problem;
        const LayerPair turned{pair.name, pair.side, pair.main};
        const LayerPair& lp = other ? turned : pair;
        std::printf("    %s best:", other ? "other" : "here ");
        for (const BestAlignment& b : best_alignments(p))
          std::printf("  [%zu] %+.2f dB %.2f (%s)", std::size_t(b.fit.count), double(b.level_db),
                      aligned_db(lp, b.fit, fs, from), describe(b.fit).c_str());
        for (const bool by_level : {false, true}) {
          SearchTrace t;
          const Fit f = search_fit(p, 4, Fit{}, &t, {by_level});
          std::printf("\n          %s: %+.2f dB %.2f (%s)", by_level ? "level" : "J    ", double(t.level_db[t.chosen]),
                      aligned_db(lp, f, fs, from), describe(f).c_str());
          for (std::size_t k = 0; k < t.candidate_count; ++k)
            std::printf("  [%zu] %+.2f %.2f", k, double(t.level_db[k]), aligned_db(lp, t.candidates[k], fs, from));
        }
        std::printf("\n");
      }
    }
    if (traces) {
      const PairProblems problems = whole_pair_problems(pair.main, pair.side, fs);
      const FitProblem &problem = problems.here, &swapped = problems.other;
      for (const bool by_level : {false, true}) {
        for (const FitProblem* p : {&problem, &swapped}) {
          SearchTrace t;
          search_fit(*p, 4, Fit{}, &t, {by_level});
          std::printf("    %s %s: baseline %.4f, %zu evaluations, chosen %zu:", by_level ? "level" : "J    ",
                      p == &problem ? "here " : "other", double(t.baseline), t.evaluations, t.chosen);
          for (std::size_t k = 0; k < t.candidate_count; ++k)
            std::printf("  [%zu] J %.4f %+.2f dB", k, double(t.j[k]), double(t.level_db[k]));
          std::printf("\n");
        }
      }
    }
    if (bands) {
      std::printf("    dry   ");
      for (double l : dry_levels) std::printf(" %6.2f", l);
      std::printf("\n    Tessel");
      for (double l : levels) std::printf(" %6.2f", l);
      std::printf("\n    report: cost %.2f dB, recovered %.2f dB, offset %.2f ms (%.2f)\n",
                  double(last.cancellation_cost_db), double(last.recovered_db), double(last.offset_ms),
                  double(last.offset_confidence));
    }
  }
  return 0;
}
