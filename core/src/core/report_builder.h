// The report of one analysis: everything the editor shows about the measurement and the alignment, as
// plain values built from the averaged spectra, the fit's input and the fit in use.
#pragma once

#include "averaged_spectra.h"
#include "fit_problem.h"
#include "report.h"
#include "time_offset.h"

namespace tessel {

struct ReportInputs {
  MeasuredBand band{};
  TimeOffset offset{};
  AnalysisStatus status = AnalysisStatus::Listening;
  Fit fit{};  // the current fit after the acceptance step
  bool fit_changed = false;
};

// [worker]
AnalysisReport build_report(const AveragedSpectra& spectra, const FitProblem& problem, const ReportInputs& in);

// [any-thread] How much the group delay of the fit varies between 500 Hz and 4 kHz (or 0.45·sr if
// lower), in ms; 0 without sections.
float delay_spread_ms(const Fit& fit, float sample_rate);

// [any-thread] Frequency of phase point i (0..95): 30 Hz to 12 kHz on a logarithmic axis.
float phase_point_hz(std::size_t i);

}  // namespace tessel
