#include "analysis.h"

#include "analysis_status.h"
#include "fit_acceptance.h"
#include "fit_search.h"
#include "report_builder.h"
#include "time_offset.h"

namespace tessel {

AnalysisReport analyse_spectra(AveragedSpectra& spectra, const Settings& settings, const AnalysisRequest& request,
                               Fit& current_fit, FitProblem& problem) {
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
  const AnalysisStatus status = decide_status(status_in);

  bool changed = false;
  if (request.do_fit && status_allows_fit(status)) {
    const Fit candidate = search_fit(problem, settings.sections, current_fit);
    if (accept(problem, current_fit, candidate, request.threshold_db, settings.sections)) {
      current_fit = candidate;
      changed = true;
    }
  }
  ReportInputs report_in;
  report_in.band = band;
  report_in.offset = offset;
  report_in.status = status;
  report_in.fit = current_fit;
  report_in.fit_changed = changed;
  return build_report(spectra, problem, report_in);
}

}  // namespace tessel
