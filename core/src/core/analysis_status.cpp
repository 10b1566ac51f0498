/*
 * Picks the status by the first test that matches, then lets the advice rewrite a Late or
 * Measuring result; the caller carries the last advice between calls.
 */
#include "analysis_status.h"

namespace tessel {

AnalysisStatus decide_status(const StatusInputs& in) {
  // About -90 dBFS: nothing arrives on the sidechain.
  if (in.side_rms < 3.2e-5f && in.frames == 0) return AnalysisStatus::SidechainSilent;
  if (in.frames < MIN_FRAMES) return in.gated ? AnalysisStatus::UnderGate : AnalysisStatus::Listening;
  // The negated comparisons also send a NaN weight to Unrelated.
  if (!(in.share.weight > 0.0f) || in.share.share < 0.3f || !(in.total_weight > 0.0f)) return AnalysisStatus::Unrelated;
  if (in.offset.confidence > 0.3f && in.offset.offset_ms > 0.1f) return AnalysisStatus::Late;
  return AnalysisStatus::Measuring;
}

bool advise_other_layer(const OtherLayerFigures& f, bool advising) {
  const float enough = advising ? ADVICE_OFF_DB : ADVICE_ON_DB;
  // With cost 2.0, here 1.6 and other 2.0, both gaps are 0.4 dB: enough to keep advice going, not
  // to start it.
  return f.cost_db - f.here_db >= enough && f.other_db - f.here_db >= enough;
}

AnalysisStatus advised_status(AnalysisStatus measured, bool advise) {
  if (measured != AnalysisStatus::Late && measured != AnalysisStatus::Measuring) return measured;
  if (!advise) return AnalysisStatus::Measuring;
  return measured == AnalysisStatus::Late ? AnalysisStatus::Late : AnalysisStatus::OtherLayer;
}

}  // namespace tessel
