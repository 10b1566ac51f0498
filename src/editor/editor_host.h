// What the editor asks of the host: its frames' parameter gestures and a new window size. The
// calls run one way: the window calls the editor (EditorWindow::Client), the editor calls this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel {

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // [main-thread] `plain` is the parameter's plain value (an index or count for stepped ones).
  virtual void begin(std::size_t param) = 0;
  virtual void set(std::size_t param, double plain) = 0;
  virtual void end(std::size_t param) = 0;
  // [main-thread] The host's request_resize, physical pixels; false when refused.
  virtual bool request_resize(std::uint32_t width, std::uint32_t height) = 0;
};

}  // namespace tessel
