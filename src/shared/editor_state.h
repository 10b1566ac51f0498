// The editor's size as the host and the saved state see it, with the size asked of the host and
// whether a window is open; each field is read and written whole from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "shared/editor_size.h"

namespace tessel {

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
