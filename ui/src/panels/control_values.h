// The nine parameter values as the editor edits them in one frame.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace tessel {

struct ControlValues {
  std::int32_t sections = static_cast<std::int32_t>(Settings{}.sections);  // 1 … 4
  float response = Settings{}.response;
  float low = Settings{}.low;
  float high = Settings{}.high;
  float gate = Settings{}.gate;
  float output = Settings{}.output;
  std::int32_t mode = 0;    // a Mode: 0 Follow, 1 Learn, 2 Hold
  std::int32_t listen = 0;  // a Listen: 0 Layer, 1 Sum, 2 Sum dry
  bool bypass = false;
};

// The on-screen label of one variant of an enumeration (MODE, LISTEN), with its help text.
struct ChoiceLabel {
  const char* text;
  std::int32_t index;  // the variant's value
  const char* help;
};

// [any-thread] The record's values as the panels edit them.
inline ControlValues control_values(const Settings& s) {
  ControlValues v;
  v.sections = static_cast<std::int32_t>(s.sections);
  v.response = s.response;
  v.low = s.low;
  v.high = s.high;
  v.gate = s.gate;
  v.output = s.output;
  v.mode = static_cast<std::int32_t>(s.mode);
  v.listen = static_cast<std::int32_t>(s.listen);
  v.bypass = s.bypass;
  return v;
}

}  // namespace tessel
