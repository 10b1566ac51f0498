// Parameter events from the editor to the host: queued on the main thread, handed to the host in
// the next flush or process call.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tessel {

struct ParamEvent {
  enum class Kind : std::uint8_t { Begin, Value, End };
  Kind kind = Kind::Value;
  std::uint32_t param = 0;  // index into PARAM_DEFS
  double plain = 0.0;       // Value only: the plain value
};

// Bounded single-producer (the editor) single-consumer (flush or process, which the host never
// runs at the same time) ring. An event that does not fit is dropped.
class ParamEventQueue {
 public:
  static constexpr std::size_t CAPACITY = 256;
  // [main-thread] False (and the event dropped) when full.
  bool push(const ParamEvent& e);
  // [audio-thread] or [main-thread] from flush; never allocates or blocks.
  bool pop(ParamEvent& out);
  // [any-thread]
  bool empty() const;

 private:
  std::array<ParamEvent, CAPACITY> ring_{};
  std::atomic<std::size_t> head_{0};  // next to pop
  std::atomic<std::size_t> tail_{0};  // next to push
};

}  // namespace tessel
