// The audio thread's state: everything Tessel does to the host's audio, one sample rate and one
// channel count per engine. It feeds the analysis, picks up fitted alignments, crossfades to
// them, mixes by the Listen choice, trims the output, honours bypass and publishes level meters.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis_channels.h"
#include "chain.h"
#include "meter_snapshot.h"
#include "settings.h"
#include "stereo_chain.h"

namespace tessel {

// The host's buffers for one process call. The main buffer is processed in place; the sidechain
// may be absent (side == nullptr), have fewer channels (a null channel pointer counts as missing),
// or be shorter than the block.
struct AudioBuffers {
  float* const* main = nullptr;
  std::uint32_t main_channels = 0;
  const float* const* side = nullptr;
  std::uint32_t side_channels = 0;
  std::uint32_t side_frames = 0;
  std::uint32_t frames = 0;
};

// A change of alignment: the new chain settles unheard, then the output moves over to it.
enum class Crossfade : std::uint8_t { Idle, Warming, Fading };

class Engine;

struct EngineBuild {
  std::unique_ptr<Engine> engine;  // null on failure
  const char* error = nullptr;     // "unsupported sample rate", "unsupported channel count"
};

class Engine {
 public:
  // [main-thread] Build for fs and the main input's channel count, with new AnalysisChannels.
  static EngineBuild build(float fs, std::uint32_t channels);

  // [audio-thread, and initialize before the engine is installed] nullptr when accepted, else the
  // validation text; a rejected record changes
  // nothing. Sets the gain target (the first accepted settings also jump the gain there) and
  // sends the record to the worker when it differs from the last one sent. Never allocates.
  const char* apply_settings(const Settings& s);
  // [main-thread, before the engine is installed] The chain that is heard, crossfade Idle.
  void install_fit(const Fit& fit);
  // [audio-thread] One block, main buffer in place: applies s (a rejected s is ignored), then
  // processes io.frames samples, publishing a MeterSnapshot into meters whenever meter.counter
  // reaches meter.interval. A fit waiting in the fit queue is taken at the start of the call (and
  // when a crossfade ends within it); one the worker publishes while the call runs waits for the next. Runs with
  // denormals flushed to zero. A NaN or infinite input sample reads as 0 (bypass still passes it untouched). Never
  // allocates, never blocks, in real time. While the channels are offline (the host renders with no
  // deadline) it waits for the worker instead: at the start of the call until every block sent
  // earlier is handled, and whenever the block queue is full, so no block is dropped and a fit
  // arrives at the sample it would reach an unhurried real-time run.
  void process(const Settings& s, const AudioBuffers& io, MeterState& meter, MeterQueue& meters);
  // [audio-thread] Gain to its target, level sums cleared, a running crossfade completed at once,
  // the heard chain's state cleared and the partly filled block discarded. Settings, coefficients,
  // the skipped-block count and the sidechain-seen flag stay.
  void reset();

  float sample_rate() const { return fs_; }
  std::uint32_t channel_count() const { return channels_; }
  const Settings& settings() const { return settings_; }
  // The queues shared with this engine's worker.
  const std::shared_ptr<AnalysisChannels>& analysis_channels() const { return analysis_; }
  Crossfade crossfade() const { return crossfade_; }
  std::uint64_t crossfade_counter() const { return counter_; }
  const StereoChain& current_chain() const { return chains_[current_]; }
  float gain() const { return gain_; }
  float gain_target() const { return gain_target_; }
  bool sidechain_seen() const { return sidechain_seen_; }
  std::uint32_t block_position() const { return block_pos_; }
  std::uint64_t warm_length() const { return warm_length_; }
  std::uint64_t fade_length() const { return fade_length_; }

 private:
  Engine(float fs, std::uint32_t channels);
  void publish_meters(MeterQueue& meters);
  // [audio-thread] Takes the oldest waiting fit into the spare chain and starts warming it.
  void pick_up_fit();

  // Two chains: the one heard and the spare that receives the next alignment. A finished
  // crossfade swaps their roles.
  StereoChain chains_[2];
  std::uint32_t current_ = 0;
  Crossfade crossfade_ = Crossfade::Idle;
  std::uint64_t counter_ = 0;
  std::uint64_t warm_length_;
  std::uint64_t fade_length_;

  Settings settings_{};
  SettingsSender sender_;
  std::shared_ptr<AnalysisChannels> analysis_;
  std::uint32_t channels_;
  float fs_;

  double main_energy_ = 0.0;
  double side_energy_ = 0.0;
  std::uint64_t meter_count_ = 0;
  float side_peak_ = 0.0f;
  bool sidechain_seen_ = false;

  AudioBlock block_{};
  std::uint32_t block_pos_ = 0;

  float gain_ = 1.0f;
  float gain_target_ = 1.0f;
  float gain_coefficient_;
  bool first_settings_ = true;
};

}  // namespace tessel
