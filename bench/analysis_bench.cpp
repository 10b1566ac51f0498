// The analysis's cost as a share of its real-time budget: the full fit search against its 0.5 s
// period, one analysis against its 0.25 s period, and the measurement of audio against the audio's own
// duration (counter budget_%).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "core/analysis.h"
#include "core/analysis_worker.h"
#include "core/analyzer.h"
#include "core/averaged_spectra.h"
#include "core/engine.h"
#include "core/fit_objective.h"
#include "core/fit_search.h"
#include "core/reference_objective.h"

namespace {

using tessel::AveragedSpectra;
using tessel::Fit;
using tessel::FitProblem;
using tessel::Settings;

// Bass-like material: a 55 Hz sawtooth with a little noise; the sidechain is the same layer inverted
// and through four allpass sections, a lag that makes the search go through all four levels.
struct Material {
  std::vector<float> main, side;
};

Material material(float fs, float seconds) {
  const auto n = static_cast<std::size_t>(fs * seconds);
  Material m{std::vector<float>(n), std::vector<float>(n)};
  double phase = 0;
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    m.main[i] = static_cast<float>(0.3 * (2 * phase - 1)) + 0.01f * (static_cast<float>(state >> 8) / 8388608.0f - 1);
    phase += 55.0 / fs;
    if (phase >= 1) phase -= 1;
  }
  Fit lag;
  lag.count = 4;
  lag.sections = {{{90, 0.8f}, {400, 1.6f}, {2500, 0.7f}, {5000, 2}}};
  lag.flip = true;
  tessel::AlignmentChain chain;
  chain.build(lag, fs);
  for (std::size_t i = 0; i < n; ++i) m.side[i] = chain.process(0, m.main[i]);
  return m;
}

Settings settings_for(float low, float high) {
  Settings s;
  s.low = low;
  s.high = high;
  s.sections = 4;
  return s;
}

void feed(AveragedSpectra& spectra, const Material& m, const Settings& s) {
  for (std::size_t i = 0; i + 256 <= m.main.size(); i += 256) spectra.push(&m.main[i], &m.side[i], 256, s);
}

struct Problem {
  std::unique_ptr<AveragedSpectra> spectra;
  FitProblem problem;
};

Problem measured_problem(float fs, float low, float high) {
  Problem p{std::make_unique<AveragedSpectra>(fs), {}};
  feed(*p.spectra, material(fs, 3), settings_for(low, high));
  tessel::build_fit_problem(*p.spectra, tessel::measured_band(low, high, fs), p.problem);
  return p;
}

// Runs `body` once per iteration and reports the processor time it took as a percentage of
// `budget_seconds` per iteration (processor time, so other load on the machine does not count).
template <typename Body>
void run_with_share(benchmark::State& state, double budget_seconds, Body body) {
  double seconds = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    body();
    seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  }
  state.counters["budget_%"] = 100.0 * seconds / (static_cast<double>(state.iterations()) * budget_seconds);
}

// Cases: 48 kHz with Low 60 and High 6000, and the widest problem, 768 kHz with Low 30 and High 12000.
void args(benchmark::internal::Benchmark* b) {
  b->Args({48000, 60, 6000})->Args({768000, 30, 12000})->Unit(benchmark::kMillisecond);
}

void BM_ObjectiveFourSections(benchmark::State& state) {
  const Problem p = measured_problem(float(state.range(0)), float(state.range(1)), float(state.range(2)));
  const float v[8] = {std::log(90.0f),   std::log(0.8f), std::log(400.0f),  std::log(1.6f),
                      std::log(2500.0f), std::log(0.7f), std::log(5000.0f), 0.0f};
  const tessel::PreparedObjective prepared = tessel::prepare_objective(p.problem);
  for (auto _ : state) benchmark::DoNotOptimize(tessel::objective(prepared, v));
  state.counters["bands"] = static_cast<double>(p.problem.bands.size());
  state.SetLabel("one evaluation");
}
BENCHMARK(BM_ObjectiveFourSections)->Args({48000, 60, 6000})->Args({768000, 30, 12000})->Unit(benchmark::kMicrosecond);

// One full search on the given evaluation of the objective; the searches of one problem make the
// same evaluations on every path (the counter `evaluations`), so their times compare directly.
void full_search(benchmark::State& state, tessel::ObjectiveFunction evaluate, tessel::SearchOptions options = {}) {
  const Problem p = measured_problem(float(state.range(0)), float(state.range(1)), float(state.range(2)));
  // The alignment in use has four sections, so level 4 also tries it as a seed.
  Fit current;
  current.count = 4;
  current.sections = {{{100, 1}, {500, 1}, {2000, 1}, {6000, 1}}};
  tessel::SearchTrace trace;
  run_with_share(state, 0.5, [&] {
    benchmark::DoNotOptimize(tessel::search_fit_with(evaluate, p.problem, 4, current, &trace, options));
  });
  state.counters["evaluations"] = static_cast<double>(trace.evaluations);
  state.counters["levels"] = static_cast<double>(trace.candidate_count - 1);
}

// What the worker runs: the widest instruction set this processor has (label).
void BM_FullSearchFourSections(benchmark::State& state) {
  full_search(state, tessel::objective);
  state.SetLabel(tessel::avx2_supported() ? "avx2" : "sse2");
}
BENCHMARK(BM_FullSearchFourSections)->Apply(args);

// What the worker runs once the averages hold enough frames: the level of the sum chooses among the
// vectors J counts as good, with its refinement (against the search on J alone above).
void BM_FullSearchByLevel(benchmark::State& state) {
  full_search(state, tessel::objective, {true});
  state.SetLabel(tessel::avx2_supported() ? "avx2" : "sse2");
}
BENCHMARK(BM_FullSearchByLevel)->Apply(args);

// The x86-64 baseline, what processors without AVX2 run.
void BM_FullSearchFourSectionsSse2(benchmark::State& state) { full_search(state, tessel::objective_sse2); }
BENCHMARK(BM_FullSearchFourSectionsSse2)->Apply(args);

// The objective as it was computed before, kept as the reference: the yardstick for both.
void BM_FullSearchReference(benchmark::State& state) { full_search(state, tessel::reference_objective_prepared); }
BENCHMARK(BM_FullSearchReference)->Apply(args);

void BM_OneAnalysisWithFit(benchmark::State& state) {
  const float fs = float(state.range(0));
  Problem p = measured_problem(fs, float(state.range(1)), float(state.range(2)));
  const Settings s = settings_for(float(state.range(1)), float(state.range(2)));
  run_with_share(state, 0.25, [&] {
    Fit current;  // the first analysis of a session: the fit search runs and a fit is taken
    benchmark::DoNotOptimize(tessel::analyse_spectra(*p.spectra, s, {true, 0.3f}, current, p.problem));
  });
}
BENCHMARK(BM_OneAnalysisWithFit)->Apply(args);

void BM_OneAnalysisWithoutFit(benchmark::State& state) {
  const float fs = float(state.range(0));
  Problem p = measured_problem(fs, float(state.range(1)), float(state.range(2)));
  const Settings s = settings_for(float(state.range(1)), float(state.range(2)));
  Fit current;
  current.count = 3;
  current.sections = {{{90, 0.8f}, {400, 1.6f}, {2500, 0.7f}, {}}};
  run_with_share(state, 0.25, [&] {
    benchmark::DoNotOptimize(tessel::analyse_spectra(*p.spectra, s, {false, 0.3f}, current, p.problem));
  });
}
BENCHMARK(BM_OneAnalysisWithoutFit)->Apply(args);

// Measurement alone: frames, transforms and averages for 2 s of audio in blocks of 256.
void BM_MeasureTwoSeconds(benchmark::State& state) {
  const float fs = float(state.range(0));
  const Material m = material(fs, 2);
  const Settings s = settings_for(60, 6000);
  AveragedSpectra spectra(fs);
  run_with_share(state, 2.0, [&] { feed(spectra, m, s); });
}
BENCHMARK(BM_MeasureTwoSeconds)->Arg(48000)->Arg(192000)->Arg(768000)->Unit(benchmark::kMillisecond);

// The worker's load in FOLLOW: the analyzer takes 10 s of audio in blocks of 256 and ticks after each,
// measuring every hop, analysing every 0.25 s and searching every 0.5 s, as the worker thread does.
void BM_WorkerFollowTenSeconds(benchmark::State& state) {
  const float fs = float(state.range(0));
  const Material m = material(fs, 10);
  run_with_share(state, 10.0, [&] {
    tessel::SpectralAnalyzer analyzer(fs, Fit{});
    analyzer.apply_settings(settings_for(60, 6000));
    for (std::size_t i = 0; i + 256 <= m.main.size(); i += 256) {
      analyzer.push({&m.main[i], 256}, {&m.side[i], 256});
      benchmark::DoNotOptimize(analyzer.tick());
    }
  });
}
BENCHMARK(BM_WorkerFollowTenSeconds)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 60 s of music-like audio at 192 kHz played at real-time pace through the engine, with the worker on
// a thread of its own as in the plug-in: the counter `skipped` must stay 0. Takes a minute.
void BM_RealTimePace192k(benchmark::State& state) {
  const float fs = 192000;
  constexpr std::size_t CALL = 1024;
  for (auto _ : state) {
    auto engine = tessel::Engine::build(fs, 2).engine;
    auto reports = std::make_shared<tessel::ReportQueue>(tessel::REPORT_QUEUE_CAPACITY);
    tessel::StopFlag stop;
    std::thread worker_thread([&] {
      tessel::AnalysisWorker worker(fs, Fit{}, engine->analysis_channels(), nullptr, reports);
      worker.run(stop);
    });
    Fit lag;
    lag.count = 2;
    lag.sections = {{{120, 0.7f}, {900, 1.5f}, {}, {}}};
    tessel::AlignmentChain side_chain;
    side_chain.build(lag, fs);
    tessel::MeterState meter;
    tessel::MeterQueue meters(tessel::METER_QUEUE_CAPACITY);
    Settings s;
    s.listen = tessel::Listen::Sum;
    std::vector<float> l(CALL), r(CALL), side(CALL);
    double phase = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < static_cast<std::size_t>(60 * fs); at += CALL) {
      for (std::size_t i = 0; i < CALL; ++i) {
        // A bass note that changes every half second, as a bass line does.
        const double f0 = ((at + i) / 96000) % 2 ? 55.0 : 41.2;
        phase += f0 / fs;
        if (phase >= 1) phase -= 1;
        l[i] = r[i] = static_cast<float>(0.3 * (2 * phase - 1));
        side[i] = side_chain.process(0, l[i]);
      }
      float* main[2] = {l.data(), r.data()};
      const float* sc[1] = {side.data()};
      engine->process(s, {main, 2, sc, 1, CALL, CALL}, meter, meters);
      std::this_thread::sleep_until(start + std::chrono::duration<double>(double(at + CALL) / fs));
    }
    stop.request();
    worker_thread.join();
    state.counters["skipped"] = static_cast<double>(engine->analysis_channels()->skipped_blocks.load());
    state.counters["handled"] = static_cast<double>(engine->analysis_channels()->blocks_handled.load());
  }
}
BENCHMARK(BM_RealTimePace192k)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
