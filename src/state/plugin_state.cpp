#include "state/plugin_state.h"

#include <algorithm>

namespace tessel {

EditorSize bound_loaded_editor_size(EditorSize size) {
  return {std::clamp(size.width, EDITOR_MIN_SIZE.width, LOADED_EDITOR_MAX.width),
          std::clamp(size.height, EDITOR_MIN_SIZE.height, LOADED_EDITOR_MAX.height)};
}

SavedState capture_state(const PluginParams& params) {
  SavedState s;
  for (std::size_t i = 0; i < PARAM_COUNT; ++i) s.params[i] = params[i].plain();
  s.editor = params.editor.size();
  s.fit = params.alignment.read();
  return s;
}

void apply_state(PluginParams& params, const LoadedState& state) {
  for (std::size_t i = 0; i < PARAM_COUNT; ++i)
    if (state.params[i]) params[i].set_plain(*state.params[i]);
  if (state.editor) params.editor.set_size(bound_loaded_editor_size(*state.editor));
  if (state.fit) params.alignment.write(*state.fit);
}

std::string save_state_document(const PluginParams& params) { return write_state_document(capture_state(params)); }

bool load_state_document(PluginParams& params, std::string_view document) {
  const auto state = read_state_document(document);
  if (!state) return false;
  apply_state(params, *state);
  return true;
}

}  // namespace tessel
