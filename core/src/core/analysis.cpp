/*
 * Runs one analysis from averaged spectra to report. The band and the fit problem come first,
 * since the status and the searches depend on them. An accepted candidate replaces the caller's
 * fit before the other layer is judged, so the comparison and the report both use the new one. The
 * optional state carries the other layer's fits and the advice from one call to the next.
 */
#include "analysis.h"

#include <cmath>

#include "analysis_status.h"
#include "fit_acceptance.h"
#include "fit_objective.h"
#include "fit_search.h"
#include "report_builder.h"
#include "time_offset.h"

namespace tessel {

namespace {

float recovered_by(const FitProblem& problem, const Fit& fit) {
  return fit_score(problem, problem.dry_power, band_powers(problem, fit));
}

}  // namespace

AnalysisReport analyse_spectra(AveragedSpectra& spectra, const Settings& settings, const AnalysisRequest& request,
                               Fit& current_fit, FitProblem& problem, OtherLayerState* other) {
  const MeasuredBand band = measured_band(settings.low, settings.high, spectra.sample_rate());
  build_fit_problem(spectra, band, problem);
  const CoherentShare share = coherent_share(problem);
  const TimeOffset offset = estimate_time_offset(spectra, band);
  StatusInputs status_in;
  status_in.side_rms = spectra.side_rms();
  status_in.frames = spectra.frames();
  status_in.gated = spectra.gated();
  status_in.share = share;
  status_in.total_weight = problem.total_weight;
  status_in.offset = offset;
  const AnalysisStatus measured = decide_status(status_in);
  // The level of the sum steers the search and the advice only over enough frames.
  const bool enough_frames = spectra.frames() >= LEVEL_FRAMES;
  const SearchOptions options{enough_frames};

  bool changed = false;
  const bool fits = status_allows_fit(measured);
  if (request.do_fit && fits) {
    const Fit candidate = search_fit(problem, settings.sections, current_fit, nullptr, options);
    // Kept even when it is not accepted below, so the advice can count what an alignment here
    // could win back.
    if (other) other->here = candidate;
    if (accept(problem, current_fit, candidate, request.threshold_db, settings.sections)) {
      current_fit = candidate;
      changed = true;
    }
  }

  bool advise = false;
  float other_layer_db = 0.0f;
  if (other && fits && enough_frames && problem.total_weight > 0.0f) {
    // Done on every pass, searched or not, because a fit kept from an earlier search is scored
    // against the present spectra below.
    swap_layers(problem, other->swapped);
    if (request.search_other || !other->searched) {
      other->other = search_fit(other->swapped, settings.sections, other->other, nullptr, options);
      // Both ways round searched on the same spectra, so neither side is judged by an older fit.
      if (!request.do_fit) other->here = search_fit(problem, settings.sections, current_fit, nullptr, options);
      other->searched = true;
    }
    OtherLayerFigures f;
    f.cost_db = fit_score(problem, problem.dry_power, perfect_band_powers(problem));
    f.here_db = std::fmax(recovered_by(problem, current_fit), recovered_by(problem, other->here));
    f.other_db = recovered_by(other->swapped, other->other);
    advise = advise_other_layer(f, other->advising);
    // Held at 0 when the other layer is no better: 1.2 dB there against 1.5 dB here reports 0, not
    // -0.3.
    other_layer_db = std::fmax(0.0f, f.other_db - f.here_db);
  }
  // Also cleared when the comparison was skipped, so the advice must then pass the higher starting
  // limit again.
  if (other) other->advising = advise;
  const AnalysisStatus status = advised_status(measured, advise);

  ReportInputs report_in;
  report_in.band = band;
  report_in.offset = offset;
  report_in.status = status;
  report_in.fit = current_fit;
  report_in.fit_changed = changed;
  AnalysisReport report = build_report(spectra, problem, report_in);
  report.other_layer_db = other_layer_db;
  return report;
}

}  // namespace tessel
