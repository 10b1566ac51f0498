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

  // Offline rendering: the host has no deadline, so the audio thread lets the worker catch up in
  // step with the audio instead of racing it (see catch_up). The worker then handles blocks only
  // when asked, so every fit arrives at the sample an unhurried worker delivers it in real time.
  std::atomic<bool> offline{false};               // the host's render mode; set from the main thread
  std::atomic<std::uint64_t> catch_ups_asked{0};  // audio thread: handle every block sent so far
  std::atomic<std::uint64_t> catch_ups_done{0};   // worker: the last request it answered
  std::atomic<bool> worker_ended{false};          // the worker's thread has returned, or never ran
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

// [audio-thread, offline only] Asks the worker to handle every block sent so far and waits until it
// has (yielding for 2 ms, then sleeping 50 us at a time; never a lock, never an allocation). Gives up and
// returns false when the render mode goes back to real time or the worker has ended, so neither a
// deactivation, a state load nor a switch of mode can leave the audio thread waiting.
bool catch_up(AnalysisChannels& channels);

// [audio-thread, offline only] Queues a copy of block, first letting the worker catch up when the
// queue is full; a block is dropped (and counted) only when catch_up gives up.
bool send_block_offline(AnalysisChannels& channels, const AudioBlock& block);

}  // namespace tessel
