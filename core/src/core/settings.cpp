/*
 * Converts between the parameter table's row of doubles and the Settings record, and checks a
 * record against the table. validate goes through values_of, so the limits come from PARAM_DEFS
 * and are not repeated here.
 */
#include "core/settings.h"

#include <algorithm>
#include <cmath>

namespace tessel {

Settings settings_from(const ParamValues& v) {
  Settings s;
  s.sections = sections_from_value(v[P_SECTIONS]);
  s.response = static_cast<float>(v[P_RESPONSE]);
  s.low = static_cast<float>(v[P_LOW]);
  s.high = static_cast<float>(v[P_HIGH]);
  s.gate = static_cast<float>(v[P_GATE]);
  s.output = static_cast<float>(v[P_OUTPUT]);
  s.mode = mode_from_index(std::llround(v[P_MODE]));
  s.listen = listen_from_index(std::llround(v[P_LISTEN]));
  // A NaN compares false, so it reads as not bypassed.
  s.bypass = v[P_BYPASS] > 0.5;
  return s;
}

ParamValues values_of(const Settings& s) {
  ParamValues v{};
  v[P_SECTIONS] = static_cast<double>(s.sections);
  v[P_RESPONSE] = s.response;
  v[P_LOW] = s.low;
  v[P_HIGH] = s.high;
  v[P_GATE] = s.gate;
  v[P_OUTPUT] = s.output;
  v[P_MODE] = static_cast<double>(s.mode);
  v[P_LISTEN] = static_cast<double>(s.listen);
  v[P_BYPASS] = s.bypass ? 1.0 : 0.0;
  return v;
}

namespace {

// Float values are held as 32-bit floats, so they are compared with their range as 32-bit floats.
bool within(double v, const ParamDef& p) {
  // A limit such as 0.7 is slightly lower as a float than as a double, so a setting exactly at
  // that minimum would be refused if both were compared as doubles.
  if (p.kind == ParamKind::Float) {
    const auto f = static_cast<float>(v);
    return f >= static_cast<float>(p.min) && f <= static_cast<float>(p.max);
  }
  return v >= p.min && v <= p.max;
}

}  // namespace

const char* validate(const Settings& s) {
  const ParamValues v = values_of(s);
  // Finiteness is checked over the whole record first, so a NaN is reported as such even when an
  // earlier row is out of range.
  for (double x : v)
    if (!std::isfinite(x)) return "non-finite setting";
  for (std::size_t i = 0; i < PARAM_COUNT; ++i)
    if (!within(v[i], PARAM_DEFS[i])) return "setting out of range";
  return nullptr;
}

Mode mode_from_index(std::int64_t index) {
  return (index == 1 || index == 2) ? static_cast<Mode>(index) : Mode::Follow;
}

Listen listen_from_index(std::int64_t index) {
  return (index == 1 || index == 2) ? static_cast<Listen>(index) : Listen::Layer;
}

std::uint64_t sections_from_value(double value) {
  const ParamDef& p = PARAM_DEFS[P_SECTIONS];
  // NaN has to leave before the clamp, which would pass it on to an undefined integer cast.
  // Clamping before the cast does the same for negative and huge values; 2.5 becomes 3 first.
  if (std::isnan(value)) return static_cast<std::uint64_t>(p.def);
  return static_cast<std::uint64_t>(std::clamp(std::round(value), p.min, p.max));
}

}  // namespace tessel
