// The parameter values the audio path and the analysis need, as one plain record.
#pragma once

#include <cstdint>

namespace tessel {

enum class Mode : std::uint8_t { Follow = 0, Learn = 1, Hold = 2 };
enum class Listen : std::uint8_t { Layer = 0, Sum = 1, SumDry = 2 };

struct Settings {
  std::uint64_t sections = 4;
  float response = 1.5f;
  float low = 60.0f;
  float high = 6000.0f;
  float gate = -50.0f;
  float output = 0.0f;
  Mode mode = Mode::Follow;
  Listen listen = Listen::Layer;
  bool bypass = false;
  bool operator==(const Settings&) const = default;
};

// [any-thread] nullptr when valid, else "non-finite setting" or "setting out of range".
const char* validate(const Settings& s);

// [any-thread] Enumeration index to value; any index other than 1 or 2 reads as the first.
Mode mode_from_index(std::int64_t index);
Listen listen_from_index(std::int64_t index);

}  // namespace tessel
