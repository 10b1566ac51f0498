// Parameter events from the editor to the host: queued on the main thread, handed to the host in
// the next flush or process call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bounded_queue.h"

namespace tessel {

struct ParamEvent {
  enum class Kind : std::uint8_t { Begin, Value, End };
  Kind kind = Kind::Value;
  std::uint32_t param = 0;  // a ParamIndex
  double plain = 0.0;       // Value only: the plain value
};

// The editor pushes [main-thread]; flush or process pops ([main-thread] or [audio-thread], never
// both at once), which never allocates or blocks. A push into a full queue drops the new event.
inline constexpr std::size_t PARAM_EVENT_QUEUE_CAPACITY = 256;
using ParamEventQueue = BoundedQueue<ParamEvent>;

}  // namespace tessel
