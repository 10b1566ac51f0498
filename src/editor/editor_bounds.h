// What the editor accepts from outside for its window: the host's scale factor and the window's
// size in physical pixels. A stored size may be anything its saved range allows; the window that
// opens is never larger than an 8K display.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "params/plugin_params.h"

namespace tessel {

// Scales a display can need: systems step from 1 to 5 (Windows' 500 %), and a host that draws at
// a scale of its own may hand on a fraction of it; below a quarter text falls under 4 pixels.
inline constexpr float MIN_EDITOR_SCALE = 0.25f;
inline constexpr float MAX_EDITOR_SCALE = 8.0f;
// An 8K display.
inline constexpr EditorSize MAX_WINDOW_PIXELS{7680, 4320};

// [any-thread] A finite factor from MIN_EDITOR_SCALE to MAX_EDITOR_SCALE.
inline bool editor_scale_ok(double scale) {
  return std::isfinite(scale) && scale >= MIN_EDITOR_SCALE && scale <= MAX_EDITOR_SCALE;
}

// [any-thread] The largest logical size whose window at `scale` fits MAX_WINDOW_PIXELS (each side
// at least 1).
inline EditorSize largest_logical_size(float scale) {
  const auto side = [scale](std::uint32_t px) {
    const double v = std::floor(static_cast<double>(px) / static_cast<double>(scale));
    return static_cast<std::uint32_t>(std::clamp(v, 1.0, static_cast<double>(px)));
  };
  if (!(scale > 0.0f) || !std::isfinite(scale)) return MAX_WINDOW_PIXELS;
  return {side(MAX_WINDOW_PIXELS.width), side(MAX_WINDOW_PIXELS.height)};
}

}  // namespace tessel
