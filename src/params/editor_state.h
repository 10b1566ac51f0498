// The editor's size as the host and the saved state see it, with the size asked of the host and
// whether a window is open; each field is read and written whole from any thread.
#pragma once

#include <atomic>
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

// [any-thread] One side of a size from a computed length: rounded (halves away from zero) and
// saturated into 0 … 2^32 − 1; NaN gives 0.
inline std::uint32_t round_side(double length) {
  const double r = std::round(length);
  if (!(r > 0.0)) return 0;
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

class EditorState {
 public:
  // [any-thread]
  EditorSize size() const { return unpack(size_.load()); }
  void set_size(EditorSize s) { size_.store(pack(s)); }
  // [any-thread] A size asked of the host and not yet confirmed; width 0 when none.
  EditorSize pending_size() const { return unpack(pending_.load()); }
  void set_pending_size(EditorSize s) { pending_.store(pack(s)); }
  // [any-thread] True while an editor window exists.
  bool open() const { return open_.load(); }
  void set_open(bool o) { open_.store(o); }

 private:
  static std::uint64_t pack(EditorSize s) { return (std::uint64_t{s.width} << 32) | s.height; }
  static EditorSize unpack(std::uint64_t v) {
    return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)};
  }
  std::atomic<std::uint64_t> size_{pack(EditorSize{})};
  std::atomic<std::uint64_t> pending_{0};
  std::atomic<bool> open_{false};
};

}  // namespace tessel
