/*
 * Passes events through a ring by two running counters: push alone stores tail_, pop alone stores
 * head_, and their difference is the fill.
 */
#include "params/param_event_queue.h"

namespace tessel {

bool ParamEventQueue::push(const ParamEvent& e) {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= CAPACITY) return false;
  ring_[tail % CAPACITY] = e;
  // Stored after the slot, so a pop that sees the new tail also sees the event.
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool ParamEventQueue::pop(ParamEvent& out) {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return false;
  out = ring_[head % CAPACITY];
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool ParamEventQueue::empty() const {
  return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
}

}  // namespace tessel
