#include "params/plugin_params.h"

#include <algorithm>
#include <cmath>

namespace tessel {

PluginParams::PluginParams() : values_(make(std::make_index_sequence<PARAM_COUNT>{})) {}

Settings PluginParams::settings() const {
  auto v = [this](std::size_t i) { return values_[i].modulated_plain(); };
  Settings s;
  s.sections = static_cast<std::uint64_t>(std::clamp(std::llround(v(P_SECTIONS)), 1LL, 4LL));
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

}  // namespace tessel
