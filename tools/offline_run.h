// Two layers run offline through the plug-in's own engine and analysis worker, as the plug-in
// would hear them, with the worker kept up with the audio (no block is ever skipped).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/meter_snapshot.h"
#include "core/report.h"
#include "core/settings.h"
#include "wav_file.h"

namespace tessel::tools {

struct OfflineCallbacks {
  // After each analysis, with the position in frames of the audio taken so far.
  std::function<void(const AnalysisReport&, std::size_t pos)> on_report;
  // Each meter record the audio path publishes, in order.
  std::function<void(const MeterSnapshot&)> on_meter;
  // After each processed block, with the frames done and the total.
  std::function<void(std::size_t done, std::size_t total)> on_progress;
  // Before each block, with its position in frames: may change the settings from there on, as a
  // producer changes a parameter while the part plays.
  std::function<void(std::size_t pos, Settings& settings)> before_block;
};

struct OfflineResult {
  AudioFile processed;  // the main layer as Tessel outputs it
  AnalysisReport last_report{};
  bool have_report = false;
};

// The shortest stretch of both layers that gets a measurement at a sample rate: the analysis needs
// MIN_FRAMES frames, and it looks every quarter second of audio, counted in whole blocks.
std::size_t frames_to_measure(double sample_rate);

// Why the two layers are too short for a measurement ("too short to measure: ..."), or empty.
std::string too_short_to_measure(const AudioFile& main, const AudioFile& side);

// [main-thread] Runs main (processed in place into the result) against side with `settings`.
// Returns an empty text, or why it could not run (sample rates differ, an unsupported rate or
// channel count, invalid settings).
std::string run_offline(const AudioFile& main, const AudioFile& side, const Settings& settings,
                        const OfflineCallbacks& callbacks, OfflineResult& out);

}  // namespace tessel::tools
