#include "params/plugin_params.h"

#include <cmath>

namespace tessel {

namespace {

// The one reading of nine plain values as a Settings record, whichever values they are.
template <class Value>
Settings settings_of(Value v) {
  Settings s;
  s.sections = sections_from_value(v(P_SECTIONS));
  s.response = static_cast<float>(v(P_RESPONSE));
  s.low = static_cast<float>(v(P_LOW));
  s.high = static_cast<float>(v(P_HIGH));
  s.gate = static_cast<float>(v(P_GATE));
  s.output = static_cast<float>(v(P_OUTPUT));
  s.mode = mode_from_index(std::llround(v(P_MODE)));
  s.listen = listen_from_index(std::llround(v(P_LISTEN)));
  s.bypass = v(P_BYPASS) > 0.5;
  return s;
}

}  // namespace

PluginParams::PluginParams() : values_(make(std::make_index_sequence<PARAM_COUNT>{})) {}

Settings PluginParams::settings() const {
  return settings_of([this](std::size_t i) { return values_[i].modulated_plain(); });
}

Settings PluginParams::plain_settings() const {
  return settings_of([this](std::size_t i) { return values_[i].plain(); });
}

}  // namespace tessel
