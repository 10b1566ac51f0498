// How the editor writes a frequency.
#pragma once

#include <string>

namespace tessel {

// [any-thread] Below 1000 Hz whole hertz ("60 Hz", 999.6 reads "1000 Hz"); from 1000 Hz kilohertz
// with one decimal ("1.0 kHz", "6.0 kHz"). A value that is not finite reads "—".
std::string editor_frequency_text(float hz);

}  // namespace tessel
