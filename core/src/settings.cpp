/*
 * Checks a settings record against fixed limits and turns plain indexes into enumeration values.
 */
#include "settings.h"

#include <cmath>
#include <initializer_list>

namespace tessel {

const char* validate(const Settings& s) {
  // Runs before the range test, which NaN would also fail, so that non-finite values get their own
  // message.
  for (float v : {s.response, s.low, s.high, s.gate, s.output})
    if (!std::isfinite(v)) return "non-finite setting";
  const bool in_range = s.sections >= 1 && s.sections <= 4 && s.response >= 0.3f && s.response <= 5.0f &&
                        s.low >= 30.0f && s.low <= 400.0f && s.high >= 1000.0f && s.high <= 12000.0f &&
                        s.gate >= -70.0f && s.gate <= -30.0f && std::fabs(s.output) <= 12.0f &&
                        static_cast<unsigned>(s.mode) <= 2 && static_cast<unsigned>(s.listen) <= 2;
  return in_range ? nullptr : "setting out of range";
}

Mode mode_from_index(std::int64_t index) {
  // Only 1 and 2 are cast, so the result is a named mode for any index, negative ones included.
  return (index == 1 || index == 2) ? static_cast<Mode>(index) : Mode::Follow;
}

Listen listen_from_index(std::int64_t index) {
  return (index == 1 || index == 2) ? static_cast<Listen>(index) : Listen::Layer;
}

}  // namespace tessel
