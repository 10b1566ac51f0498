#include "allocation_gate.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

constexpr int LANES = 3;
std::atomic<bool> closed[LANES] = {false, false, false};
std::atomic<int> held[LANES] = {0, 0, 0};
thread_local int lane = 0;

void wait_at_gate() {
  if (lane == static_cast<int>(tessel::testing::Lane::Free) || !closed[lane].load(std::memory_order_acquire)) return;
  held[lane].fetch_add(1);
  // Polling: the wait must not allocate, and a condition variable might.
  while (closed[lane].load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  held[lane].fetch_sub(1);
}

// Every block keeps the pointer malloc returned just before the aligned address handed out, so
// one release path serves all forms on every platform.
void* allocate(std::size_t size, std::size_t align) {
  wait_at_gate();
  if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
  void* raw = std::malloc(size + align + sizeof(void*));
  if (!raw) throw std::bad_alloc();
  auto addr = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  addr = (addr + align - 1) / align * align;
  reinterpret_cast<void**>(addr)[-1] = raw;
  return reinterpret_cast<void*>(addr);
}

void release(void* p) noexcept {
  if (p) std::free(static_cast<void**>(p)[-1]);
}

}  // namespace

namespace tessel::testing {
void enter_lane(Lane l) { lane = static_cast<int>(l); }
void close_gate(Lane l) { closed[static_cast<int>(l)].store(true, std::memory_order_release); }
void open_gate(Lane l) { closed[static_cast<int>(l)].store(false, std::memory_order_release); }
int held_at_gate(Lane l) { return held[static_cast<int>(l)].load(); }
}  // namespace tessel::testing

void* operator new(std::size_t n) { return allocate(n, 0); }
void* operator new[](std::size_t n) { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n, 0);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
