#include "analysis_channels.h"

#include <chrono>
#include <thread>

namespace tessel {

const char* send_settings(AnalysisChannels& channels, SettingsSender& sender, const Settings& s) {
  if (const char* error = validate(s)) return error;
  if (sender.last_sent && *sender.last_sent == s) return nullptr;
  // Only a stored record counts as sent. When the worker is paused inside its pop the record is not
  // stored, and what the worker will end up with is unknown, so the next block sends again.
  if (channels.settings.force_push(s).stored)
    sender.last_sent = s;
  else
    sender.last_sent.reset();
  return nullptr;
}

bool send_block(AnalysisChannels& channels, const AudioBlock& block) {
  if (!channels.blocks.push(block)) {
    channels.skipped_blocks.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  channels.blocks_sent.fetch_add(1, std::memory_order_release);
  return true;
}

std::optional<Fit> take_fit(AnalysisChannels& channels) { return channels.fits.pop(); }

bool worker_caught_up(const AnalysisChannels& channels) {
  return channels.blocks_handled.load(std::memory_order_acquire) ==
         channels.blocks_sent.load(std::memory_order_acquire);
}

bool catch_up(AnalysisChannels& channels) {
  if (worker_caught_up(channels)) return true;
  // Only the audio thread asks, so the count it adds is its own request.
  const std::uint64_t asked = channels.catch_ups_asked.fetch_add(1, std::memory_order_acq_rel) + 1;
  // Yielding for the first 2 ms: a block's analysis takes far less, and a sleep can take a whole
  // scheduler tick on some systems.
  const auto start = std::chrono::steady_clock::now();
  while (channels.catch_ups_done.load(std::memory_order_acquire) < asked) {
    if (!channels.offline.load(std::memory_order_acquire) || channels.worker_ended.load(std::memory_order_acquire))
      return false;
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2))
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

bool send_block_offline(AnalysisChannels& channels, const AudioBlock& block) {
  if (channels.blocks.push(block)) {
    channels.blocks_sent.fetch_add(1, std::memory_order_release);
    return true;
  }
  catch_up(channels);
  return send_block(channels, block);
}

}  // namespace tessel
