// Saved state taken from and given back to the shared parameter set: the nine unmodulated values,
// the editor size and the alignment slot.
#pragma once

#include <string>
#include <string_view>

#include "params/plugin_params.h"
#include "state/state_document.h"

namespace tessel {

// Editor sizes a project may bring back. Tessel itself stores only the default size or one made
// with the resize corner, which is at least EDITOR_MIN_SIZE and follows the pointer across the
// desktop (no desktop reaches 16384 points). A loaded size outside that was written by no Tessel:
// each side is brought into it before the host ever sees it.
inline constexpr EditorSize LOADED_EDITOR_MAX{16384, 16384};
// [any-thread] Each side clamped into EDITOR_MIN_SIZE .. LOADED_EDITOR_MAX.
EditorSize bound_loaded_editor_size(EditorSize size);

// [main-thread] The values a save writes; the alignment slot is copied under its read lock, so a
// fit the worker publishes meanwhile is seen whole or not at all.
SavedState capture_state(const PluginParams& params);
// [main-thread] Sets what the document carries: parameters clamped into their ranges, the editor
// size bounded as above, and the fit exactly as read under the slot's write lock.
void apply_state(PluginParams& params, const LoadedState& state);

// [main-thread] capture_state written as the state document.
std::string save_state_document(const PluginParams& params);
// [main-thread] Parses, then applies; false (and nothing changed) when the document does not parse.
// Re-initializing a running instance is the caller's step.
bool load_state_document(PluginParams& params, std::string_view document);

}  // namespace tessel
