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
  bool search_other = false;  // also search the alignment Tessel would use on the other layer
};

// What the analyses keep about the other layer between them.
struct OtherLayerState {
  Fit other{};            // the best alignment found for Tessel on the other layer
  Fit here{};             // the latest candidate found here
  bool searched = false;  // other and here hold search results
  bool advising = false;  // the last analysis advised the other layer
  FitProblem swapped;     // reusable storage for the measurement seen from the other layer
};

// [worker] `current_fit` is the alignment the audio path uses; it is replaced when the search's
// candidate is accepted, and the report's fit_changed then says so. `problem` is reusable storage for
// the fit's input. With `other`, once enough frames are averaged, the analysis also looks at the
// layers with their roles swapped (searching there when the request asks, or before the first time)
// and advises the other layer when it would clearly win back more; without it, it never advises.
// Allocates only when the band lists outgrow their storage.
AnalysisReport analyse_spectra(AveragedSpectra& spectra, const Settings& settings, const AnalysisRequest& request,
                               Fit& current_fit, FitProblem& problem, OtherLayerState* other = nullptr);

}  // namespace tessel
