// Saved state taken from and given back to the shared parameter set: the nine unmodulated values,
// the editor size and the alignment slot.
#pragma once

#include <string>
#include <string_view>

#include "plugin_params.h"
#include "state_document.h"

namespace tessel {

// [main-thread] The values a save writes; the alignment slot is copied under its read lock, so a
// fit the worker publishes meanwhile is seen whole or not at all.
SavedState capture_state(const PluginParams& params);
// [main-thread] Sets what the document carries: parameters clamped into their ranges, the editor
// size, and the fit exactly as read under the slot's write lock.
void apply_state(PluginParams& params, const LoadedState& state);

// [main-thread] capture_state written as the state document.
std::string save_state_document(const PluginParams& params);
// [main-thread] Parses, then applies; false (and nothing changed) when the document does not parse.
// Re-initializing a running instance is the caller's step.
bool load_state_document(PluginParams& params, std::string_view document);

}  // namespace tessel
