// The audio thread's state: everything Tessel does to the host's audio, one sample rate and one
// channel count per engine.
#pragma once

#include <cstdint>
#include <memory>

#include "chain.h"
#include "settings.h"

namespace tessel {

// The host's buffers for one process call. The main buffer is processed in place; the sidechain
// may be absent (side == nullptr), have fewer channels, or be shorter than the block.
struct AudioBuffers {
  float* const* main = nullptr;
  std::uint32_t main_channels = 0;
  const float* const* side = nullptr;
  std::uint32_t side_channels = 0;
  std::uint32_t side_frames = 0;
  std::uint32_t frames = 0;
};

class Engine;

struct EngineBuild {
  std::unique_ptr<Engine> engine;  // null on failure
  const char* error = nullptr;     // "unsupported sample rate", "unsupported channel count"
};

class Engine {
 public:
  // [main-thread] Build for fs and the main input's channel count.
  static EngineBuild build(float fs, std::uint32_t channels);

  // [audio-thread] nullptr when accepted, else the validation text; a rejected record changes
  // nothing.
  const char* apply_settings(const Settings& s);
  // [main-thread, under the plug-in lock] The chain that is heard, crossfade Idle.
  void install_fit(const Fit& fit);
  // [audio-thread] One block, main buffer in place.
  void process(const Settings& s, const AudioBuffers& io);
  // [audio-thread]
  void reset();

  float sample_rate() const { return fs_; }
  std::uint32_t channel_count() const { return channels_; }
  const Settings& settings() const { return settings_; }

 private:
  Engine(float fs, std::uint32_t channels) : fs_(fs), channels_(channels) {}
  float fs_;
  std::uint32_t channels_;
  Settings settings_{};
  AlignmentChain current_{};
};

}  // namespace tessel
