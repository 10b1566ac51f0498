// The level meters the audio thread publishes for the editor, sample rate / 30 samples apart.
#pragma once

#include <cstdint>

#include "bounded_queue.h"

namespace tessel {

struct MeterSnapshot {
  std::uint64_t skipped_blocks = 0;  // blocks dropped since initialize because the block queue was full
  float main_level_db = -120.0f;     // mean square of the main analysis signal, floored at -120
  float side_level_db = -120.0f;     // the same for the sidechain analysis signal
  float side_peak_db = -120.0f;      // largest sidechain sample, floored at -120
  float sample_rate = 0.0f;
  bool sidechain_seen = false;
  bool operator==(const MeterSnapshot&) const = default;
};

// Capacity 2; the audio thread force-pushes, the editor pops.
using MeterQueue = BoundedQueue<MeterSnapshot>;
inline constexpr std::size_t METER_QUEUE_CAPACITY = 2;

// The plug-in's side of metering, kept outside the engine so it survives a new engine.
struct MeterState {
  std::uint64_t counter = 0;      // samples since the last snapshot
  std::uint64_t interval = 1600;  // samples between two snapshots
};

// [any-thread] The mean square of count samples whose squares sum to energy, in dB: the mean is
// taken in 64-bit, rounded to 32-bit, raised to at least 1e-12, and the level to at least -120.
float mean_square_db(double energy, std::uint64_t count);
// [any-thread] 20 log10 of peak, with peak raised to at least 1e-12 and the level to at least -120.
float peak_db(float peak);

}  // namespace tessel
