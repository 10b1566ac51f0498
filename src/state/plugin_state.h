// Saved state taken from and given back to the records a project keeps: the nine unmodulated
// values, the editor size and the alignment slot.
#pragma once

#include <string>
#include <string_view>

#include "params/plugin_params.h"
#include "shared/alignment_slot.h"
#include "shared/editor_state.h"
#include "state/state_document.h"

namespace tessel {

// [main-thread] The values a save writes; the alignment slot is copied under its read lock, so a
// fit the worker publishes meanwhile is seen whole or not at all.
SavedState capture_state(const PluginParams& params, const EditorState& editor, const AlignmentSlot& alignment);
// [main-thread] Sets what the document carries: parameters clamped into their ranges, the editor
// size bounded by bound_loaded_editor_size, and the fit exactly as read under the slot's write lock.
void apply_state(PluginParams& params, EditorState& editor, AlignmentSlot& alignment, const LoadedState& state);

// [main-thread] capture_state written as the state document.
std::string save_state_document(const PluginParams& params, const EditorState& editor, const AlignmentSlot& alignment);
// [main-thread] Parses, then applies; false (and nothing changed) when the document does not parse.
// Re-initializing a running instance is the caller's step.
bool load_state_document(PluginParams& params, EditorState& editor, AlignmentSlot& alignment,
                         std::string_view document);

}  // namespace tessel
