// One analysis of the averaged spectra: the measured band, the fit's input, the time offset, the
// status, the fit when the timing and the status allow it, and the report.
#pragma once

#include "averaged_spectra.h"
#include "chain.h"
#include "fit_problem.h"
#include "report.h"
#include "settings.h"

namespace tessel {

struct AnalysisRequest {
  bool do_fit = false;
  float threshold_db = 0.3f;  // what a candidate must gain over the current fit
};

// [worker] `current_fit` is the alignment the audio path uses; it is replaced when the search's
// candidate is accepted, and the report's fit_changed then says so. `problem` is reusable storage for
// the fit's input. Allocates only when the band list outgrows that storage.
AnalysisReport analyse_spectra(AveragedSpectra& spectra, const Settings& settings, const AnalysisRequest& request,
                               Fit& current_fit, FitProblem& problem);

}  // namespace tessel
