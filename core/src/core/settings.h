// The parameter values the audio path and the analysis need, as one plain record: what each row of
// the parameter table means to them. Ranges, defaults and names are the table's (param_table.h).
#pragma once

#include <cstdint>

#include "core/param_table.h"

namespace tessel {

enum class Mode : std::uint8_t { Follow = 0, Learn = 1, Hold = 2 };
enum class Listen : std::uint8_t { Layer = 0, Sum = 1, SumDry = 2 };

struct Settings {
  std::uint64_t sections = static_cast<std::uint64_t>(PARAM_DEFS[P_SECTIONS].def);
  float response = static_cast<float>(PARAM_DEFS[P_RESPONSE].def);
  float low = static_cast<float>(PARAM_DEFS[P_LOW].def);
  float high = static_cast<float>(PARAM_DEFS[P_HIGH].def);
  float gate = static_cast<float>(PARAM_DEFS[P_GATE].def);
  float output = static_cast<float>(PARAM_DEFS[P_OUTPUT].def);
  Mode mode = static_cast<Mode>(PARAM_DEFS[P_MODE].def);
  Listen listen = static_cast<Listen>(PARAM_DEFS[P_LISTEN].def);
  bool bypass = PARAM_DEFS[P_BYPASS].def > 0.5;
  bool operator==(const Settings&) const = default;
};

// [any-thread] The one reading of the parameters' plain values as the record, whichever values
// they are (NaN, out of range): enumerations and counts are rounded and brought into range.
Settings settings_from(const ParamValues& plain);
// [any-thread] The record's values back in table order, as validate checks them.
ParamValues values_of(const Settings& s);

// [any-thread] nullptr when every value lies in its row's range, else "non-finite setting" or
// "setting out of range".
const char* validate(const Settings& s);

// [any-thread] Enumeration index to value; any index other than 1 or 2 reads as the first.
Mode mode_from_index(std::int64_t index);
Listen listen_from_index(std::int64_t index);

// [any-thread] A section count from a plain value: rounded (halves away from zero), then brought
// into the table's range; NaN reads as the default.
std::uint64_t sections_from_value(double value);

}  // namespace tessel
