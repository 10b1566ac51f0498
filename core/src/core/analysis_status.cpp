#include "analysis_status.h"

namespace tessel {

AnalysisStatus decide_status(const StatusInputs& in) {
  // About -90 dBFS: nothing arrives on the sidechain.
  if (in.side_rms < 3.2e-5f && in.frames == 0) return AnalysisStatus::SidechainSilent;
  if (in.frames < MIN_FRAMES) return in.gated ? AnalysisStatus::UnderGate : AnalysisStatus::Listening;
  if (!(in.share.weight > 0.0f) || in.share.share < 0.3f || !(in.total_weight > 0.0f)) return AnalysisStatus::Unrelated;
  if (in.offset.confidence > 0.3f && in.offset.offset_ms > 0.1f) return AnalysisStatus::Late;
  return AnalysisStatus::Measuring;
}

}  // namespace tessel
