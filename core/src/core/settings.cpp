#include "settings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessel {

namespace {

bool within(float v, const SettingRange& r) { return v >= static_cast<float>(r.min) && v <= static_cast<float>(r.max); }

}  // namespace

const char* validate(const Settings& s) {
  for (float v : {s.response, s.low, s.high, s.gate, s.output})
    if (!std::isfinite(v)) return "non-finite setting";
  const bool in_range = s.sections >= static_cast<std::uint64_t>(SECTIONS_RANGE.min) &&
                        s.sections <= static_cast<std::uint64_t>(SECTIONS_RANGE.max) &&
                        within(s.response, RESPONSE_RANGE) && within(s.low, LOW_RANGE) && within(s.high, HIGH_RANGE) &&
                        within(s.gate, GATE_RANGE) && within(s.output, OUTPUT_RANGE) &&
                        static_cast<std::size_t>(s.mode) < MODE_VARIANTS.size() &&
                        static_cast<std::size_t>(s.listen) < LISTEN_VARIANTS.size();
  return in_range ? nullptr : "setting out of range";
}

Mode mode_from_index(std::int64_t index) {
  return (index == 1 || index == 2) ? static_cast<Mode>(index) : Mode::Follow;
}

Listen listen_from_index(std::int64_t index) {
  return (index == 1 || index == 2) ? static_cast<Listen>(index) : Listen::Layer;
}

std::uint64_t sections_from_value(double value) {
  if (std::isnan(value)) return static_cast<std::uint64_t>(SECTIONS_RANGE.def);
  return static_cast<std::uint64_t>(std::clamp(std::round(value), SECTIONS_RANGE.min, SECTIONS_RANGE.max));
}

}  // namespace tessel
