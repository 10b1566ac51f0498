// The messages and queues between one engine (audio thread) and one analysis worker: audio goes
// out in blocks of 256 frames, settings go out when they change, fits come back.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "bounded_queue.h"
#include "chain.h"
#include "report.h"
#include "settings.h"

namespace tessel {

inline constexpr std::size_t BLOCK_FRAMES = 256;
inline constexpr std::size_t BLOCK_QUEUE_CAPACITY = 64;
inline constexpr std::size_t FIT_QUEUE_CAPACITY = 4;
inline constexpr std::size_t SETTINGS_QUEUE_CAPACITY = 1;
inline constexpr std::size_t REPORT_QUEUE_CAPACITY = 2;

// 256 consecutive main samples followed by the sidechain samples at the same instants, each the
// mean of its input's channels.
struct AudioBlock {
  std::array<float, 2 * BLOCK_FRAMES> samples{};
  std::span<float, BLOCK_FRAMES> main() { return std::span<float, BLOCK_FRAMES>(samples.data(), BLOCK_FRAMES); }
  std::span<float, BLOCK_FRAMES> side() {
    return std::span<float, BLOCK_FRAMES>(samples.data() + BLOCK_FRAMES, BLOCK_FRAMES);
  }
  std::span<const float, BLOCK_FRAMES> main() const {
    return std::span<const float, BLOCK_FRAMES>(samples.data(), BLOCK_FRAMES);
  }
  std::span<const float, BLOCK_FRAMES> side() const {
    return std::span<const float, BLOCK_FRAMES>(samples.data() + BLOCK_FRAMES, BLOCK_FRAMES);
  }
};

// Reports go from the worker to the editor; the queue belongs to the plug-in instance and outlives
// every engine.
using ReportQueue = BoundedQueue<AnalysisReport>;

// Shared by one engine and one worker; created anew by every engine build.
struct AnalysisChannels {
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the counters must be lock-free");

  BoundedQueue<AudioBlock> blocks{BLOCK_QUEUE_CAPACITY};     // audio thread pushes, worker pops
  BoundedQueue<Fit> fits{FIT_QUEUE_CAPACITY};                // worker force-pushes, audio thread pops
  BoundedQueue<Settings> settings{SETTINGS_QUEUE_CAPACITY};  // audio thread force-pushes, worker pops
  std::atomic<std::uint64_t> skipped_blocks{0};              // blocks that found the block queue full
  std::atomic<std::uint64_t> blocks_sent{0};                 // blocks that went into the block queue
  std::atomic<std::uint64_t> blocks_handled{0};              // blocks the worker finished with
};

// The audio thread's memory of what it last sent, for change detection.
struct SettingsSender {
  std::optional<Settings> last_sent;
};

// [audio-thread] Validates s; on error returns the text and sends nothing. Otherwise force-pushes
// s into the settings queue unless it equals the last settings sent (replacing any the worker has
// not taken yet) and returns nullptr. A record the queue could not store is not remembered as
// sent, so the next call sends again. Never allocates, never blocks, never retries in place.
const char* send_settings(AnalysisChannels& channels, SettingsSender& sender, const Settings& s);

// [audio-thread] Queues a copy of block; when the queue is full the block is dropped, the
// skipped-block counter grows by one and the result is false. Never allocates, never blocks.
bool send_block(AnalysisChannels& channels, const AudioBlock& block);

// [audio-thread] The oldest fit the worker has sent, if any. Never allocates, never blocks.
std::optional<Fit> take_fit(AnalysisChannels& channels);

// [any-thread] True when every block that went into the block queue has been handled by the
// worker, results published. For offline runners that let the worker catch up between blocks.
bool worker_caught_up(const AnalysisChannels& channels);

}  // namespace tessel
