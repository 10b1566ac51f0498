// The parameter values the audio path and the analysis need, as one plain record, and the facts
// every layer reads about them: ranges, defaults, the enumerations' names and stored ids.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessel {

enum class Mode : std::uint8_t { Follow = 0, Learn = 1, Hold = 2 };
enum class Listen : std::uint8_t { Layer = 0, Sum = 1, SumDry = 2 };

// A value's range and default, in the unit the user sees (seconds, Hz, dB, a count).
struct SettingRange {
  double min;
  double max;
  double def;
};

inline constexpr SettingRange RESPONSE_RANGE{0.3, 5.0, 1.5};
inline constexpr SettingRange LOW_RANGE{30.0, 400.0, 60.0};
inline constexpr SettingRange HIGH_RANGE{1000.0, 12000.0, 6000.0};
inline constexpr SettingRange SECTIONS_RANGE{1.0, 4.0, 4.0};
inline constexpr SettingRange GATE_RANGE{-70.0, -30.0, -50.0};
inline constexpr SettingRange OUTPUT_RANGE{-12.0, 12.0, 0.0};

// One variant of an enumeration: the id saved in projects and the name hosts show.
struct EnumVariant {
  const char* id;
  const char* name;
};

// Indexed by the enumeration's value.
inline constexpr std::array<EnumVariant, 3> MODE_VARIANTS{{{"follow", "Follow"}, {"learn", "Learn"}, {"hold", "Hold"}}};
inline constexpr std::array<EnumVariant, 3> LISTEN_VARIANTS{
    {{"layer", "Layer"}, {"sum", "Sum"}, {"sum-dry", "Sum dry"}}};

struct Settings {
  std::uint64_t sections = static_cast<std::uint64_t>(SECTIONS_RANGE.def);
  float response = static_cast<float>(RESPONSE_RANGE.def);
  float low = static_cast<float>(LOW_RANGE.def);
  float high = static_cast<float>(HIGH_RANGE.def);
  float gate = static_cast<float>(GATE_RANGE.def);
  float output = static_cast<float>(OUTPUT_RANGE.def);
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

// [any-thread] A section count from a plain value: rounded (halves away from zero), then brought
// into SECTIONS_RANGE; NaN reads as the default.
std::uint64_t sections_from_value(double value);

}  // namespace tessel
