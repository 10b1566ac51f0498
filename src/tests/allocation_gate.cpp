#include "allocation_gate.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/tests/support/alloc_counter.h"

namespace {

constexpr int LANES = 3;
std::atomic<bool> closed[LANES] = {false, false, false};
std::atomic<int> held[LANES] = {0, 0, 0};
thread_local int lane = 0;

// Runs in the test program's operator new (the allocation counter's), before the block is taken.
void wait_at_gate() {
  if (lane == static_cast<int>(tessel::testing::Lane::Free) || !closed[lane].load(std::memory_order_acquire)) return;
  held[lane].fetch_add(1);
  // Polling: the wait must not allocate, and a condition variable might.
  while (closed[lane].load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  held[lane].fetch_sub(1);
}

}  // namespace

namespace tessel::testing {
void enter_lane(Lane l) { lane = static_cast<int>(l); }
void close_gate(Lane l) {
  // A gate only matters once one is closed; the hook goes in before that is seen.
  set_allocation_hook(wait_at_gate);
  closed[static_cast<int>(l)].store(true, std::memory_order_release);
}
void open_gate(Lane l) { closed[static_cast<int>(l)].store(false, std::memory_order_release); }
int held_at_gate(Lane l) { return held[static_cast<int>(l)].load(); }
}  // namespace tessel::testing
