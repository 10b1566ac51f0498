// The editor's size in logical points, as the host, the window and the project see it, and every
// limit on it: the smallest the resize corner makes, what a project may bring back, the scales a
// display can need, and the largest window the editor opens.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessel {

// Width and height packed in one word so they are always read and written whole.
struct EditorSize {
  std::uint32_t width = 1040;
  std::uint32_t height = 650;
  bool operator==(const EditorSize&) const = default;
};

// The smallest editor the resize corner makes, and so the smallest a project can have stored.
inline constexpr EditorSize EDITOR_MIN_SIZE{960, 610};

// Editor sizes a project may bring back. Tessel itself stores only the default size or one made
// with the resize corner, which is at least EDITOR_MIN_SIZE and follows the pointer across the
// desktop (no desktop reaches 16384 points). A loaded size outside that was written by no Tessel:
// each side is brought into it before the host ever sees it.
inline constexpr EditorSize LOADED_EDITOR_MAX{16384, 16384};

// Scales a display can need: systems step from 1 to 5 (Windows' 500 %), and a host that draws at
// a scale of its own may hand on a fraction of it; below a quarter text falls under 4 pixels.
inline constexpr float MIN_EDITOR_SCALE = 0.25f;
inline constexpr float MAX_EDITOR_SCALE = 8.0f;

// The largest window the editor opens, in physical pixels: an 8K display.
inline constexpr EditorSize MAX_WINDOW_PIXELS{7680, 4320};

// The longest side a window system takes (X11 keeps sizes in 16 bits, signed).
inline constexpr std::uint32_t MAX_SYSTEM_WINDOW_SIDE = 32767;

// [any-thread] One side of a size from a computed length: rounded (halves away from zero) and
// saturated into 0 … 2^32 − 1; NaN gives 0.
inline std::uint32_t round_side(double length) {
  const double r = std::round(length);
  if (!(r > 0.0)) return 0;
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

// [any-thread] Each side clamped into EDITOR_MIN_SIZE .. LOADED_EDITOR_MAX.
inline EditorSize bound_loaded_editor_size(EditorSize size) {
  return {std::clamp(size.width, EDITOR_MIN_SIZE.width, LOADED_EDITOR_MAX.width),
          std::clamp(size.height, EDITOR_MIN_SIZE.height, LOADED_EDITOR_MAX.height)};
}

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

// [any-thread] A window size in physical pixels as the window system takes it: each side from 1
// to MAX_SYSTEM_WINDOW_SIDE.
inline EditorSize system_window_size(EditorSize px) {
  return {std::clamp<std::uint32_t>(px.width, 1, MAX_SYSTEM_WINDOW_SIDE),
          std::clamp<std::uint32_t>(px.height, 1, MAX_SYSTEM_WINDOW_SIDE)};
}

}  // namespace tessel
