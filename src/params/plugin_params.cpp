/*
 * Builds the values from their definitions and reads them one by one, so a copy can mix values
 * from before and after a concurrent change.
 */
#include "params/plugin_params.h"

namespace tessel {

PluginParams::PluginParams() : values_(make(std::make_index_sequence<PARAM_COUNT>{})) {}

ParamValues PluginParams::plain_values() const {
  ParamValues v{};
  for (std::size_t i = 0; i < PARAM_COUNT; ++i) v[i] = values_[i].plain();
  return v;
}

Settings PluginParams::settings() const {
  ParamValues v{};
  for (std::size_t i = 0; i < PARAM_COUNT; ++i) v[i] = values_[i].modulated_plain();
  return settings_from(v);
}

}  // namespace tessel
