// The parameter set shared by the instance, the editor and the worker: the nine values, the
// editor's size and the held alignment.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "core/settings.h"
#include "params/alignment_slot.h"
#include "params/editor_state.h"
#include "params/param_table.h"
#include "params/param_value.h"

namespace tessel {

class PluginParams {
 public:
  PluginParams();
  ParamValue& operator[](std::size_t i) { return values_[i]; }
  const ParamValue& operator[](std::size_t i) const { return values_[i]; }
  // [any-thread] The modulated plain values as the record the audio path uses.
  Settings settings() const;
  // [any-thread] The same record of the values without modulation, as the editor shows them.
  Settings plain_settings() const;

  EditorState editor;
  AlignmentSlot alignment;

 private:
  template <std::size_t... I>
  static std::array<ParamValue, PARAM_COUNT> make(std::index_sequence<I...>) {
    return {ParamValue(PARAM_DEFS[I])...};
  }
  std::array<ParamValue, PARAM_COUNT> values_;
};

}  // namespace tessel
