#include "analysis_channels.h"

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

}  // namespace tessel
