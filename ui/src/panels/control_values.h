// The parameters' values as the editor edits them in one frame: one per row of the parameter
// table, in its order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/param_table.h"

namespace tessel {

// Plain values as 32-bit floats, the knobs' type; stepped parameters hold whole numbers (an
// index, a count, 0 or 1).
struct ControlValues {
  std::array<float, PARAM_COUNT> plain = defaults();

  float& operator[](std::size_t i) { return plain[i]; }
  float operator[](std::size_t i) const { return plain[i]; }
  // [any-thread] A stepped parameter's whole number.
  std::int32_t step(std::size_t i) const { return static_cast<std::int32_t>(plain[i]); }
  // [any-thread] An on-off parameter's state.
  bool on(std::size_t i) const { return plain[i] > 0.5f; }

 private:
  static constexpr std::array<float, PARAM_COUNT> defaults() {
    std::array<float, PARAM_COUNT> v{};
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) v[i] = static_cast<float>(PARAM_DEFS[i].def);
    return v;
  }
};

// [any-thread] The parameters' plain values as the panels edit them.
inline ControlValues control_values(const ParamValues& plain) {
  ControlValues v;
  for (std::size_t i = 0; i < PARAM_COUNT; ++i) v[i] = static_cast<float>(plain[i]);
  return v;
}

// The on-screen label of one variant of an enumeration (MODE, LISTEN), with its help text.
struct ChoiceLabel {
  const char* text;
  std::int32_t index;  // the variant's value
  const char* help;
};

}  // namespace tessel
