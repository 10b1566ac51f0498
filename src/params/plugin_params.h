// The nine parameter values, shared by the host glue, the audio thread and the editor.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "core/param_table.h"
#include "core/settings.h"
#include "params/param_value.h"

namespace tessel {

class PluginParams {
 public:
  PluginParams();
  ParamValue& operator[](std::size_t i) { return values_[i]; }
  const ParamValue& operator[](std::size_t i) const { return values_[i]; }
  // [any-thread] The modulated plain values as the record the audio path uses.
  Settings settings() const;
  // [any-thread] The values without modulation, as the editor shows them and a save writes them.
  ParamValues plain_values() const;

 private:
  template <std::size_t... I>
  static std::array<ParamValue, PARAM_COUNT> make(std::index_sequence<I...>) {
    return {ParamValue(PARAM_DEFS[I])...};
  }
  std::array<ParamValue, PARAM_COUNT> values_;
};

}  // namespace tessel
