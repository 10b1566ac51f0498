// The nine parameter values as the editor edits them in one frame.
#pragma once

#include <cstdint>

namespace tessel {

struct ControlValues {
  std::int32_t sections = 4;  // 1 … 4
  float response = 1.5f;
  float low = 60.0f;
  float high = 6000.0f;
  float gate = -50.0f;
  float output = 0.0f;
  std::int32_t mode = 0;    // 0 Follow, 1 Learn, 2 Hold
  std::int32_t listen = 0;  // 0 Layer, 1 Sum, 2 Sum dry
  bool bypass = false;
};

}  // namespace tessel
