/*
 * Moves state between the plugin's live records and the state document. A save copies the records
 * into a SavedState and then writes text from it; a load turns text into a LoadedState first and
 * touches the records only once the whole document has been accepted.
 */
#include "state/plugin_state.h"

namespace tessel {

SavedState capture_state(const PluginParams& params, const EditorState& editor, const AlignmentSlot& alignment) {
  SavedState s;
  for (std::size_t i = 0; i < PARAM_COUNT; ++i) s.params[i] = params[i].plain();
  s.editor = editor.size();
  s.fit = alignment.read();
  return s;
}

void apply_state(PluginParams& params, EditorState& editor, AlignmentSlot& alignment, const LoadedState& state) {
  for (std::size_t i = 0; i < PARAM_COUNT; ++i)
    if (state.params[i]) params[i].set_plain(*state.params[i]);
  // The bound applies on load only; capture_state stores the size as it stands.
  if (state.editor) editor.set_size(bound_loaded_editor_size(*state.editor));
  if (state.fit) alignment.write(*state.fit);
}

std::string save_state_document(const PluginParams& params, const EditorState& editor, const AlignmentSlot& alignment) {
  return write_state_document(capture_state(params, editor, alignment));
}

bool load_state_document(PluginParams& params, EditorState& editor, AlignmentSlot& alignment,
                         std::string_view document) {
  const auto state = read_state_document(document);
  if (!state) return false;
  apply_state(params, editor, alignment, *state);
  return true;
}

}  // namespace tessel
