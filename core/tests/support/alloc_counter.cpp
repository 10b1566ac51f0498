/*
 * Replaces the test program's global operator new and delete so that heap use can be counted,
 * refused after a set number, or intercepted by a hook. Throwing, nothrow, array and aligned forms
 * of new go through one allocation routine, and the matching deletes through one release routine.
 * The count and the refusal flags are thread-local, so a test sees just its own thread's
 * allocations, while the hook is one atomic pointer shared by the whole program.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t allocations = 0;
thread_local bool failing = false;
thread_local std::size_t allowed = 0;  // allocations left before they fail, while failing
thread_local bool refused_any = false;
std::atomic<tessel::testing::AllocationHook> hook{nullptr};

// Every block keeps the pointer malloc returned just before the aligned address handed out, so
// one release path serves all forms on every platform.
void* counted(std::size_t size, std::size_t align) {
  // The hook and the count come before the refusal check, so a refused allocation still runs the
  // hook and is counted.
  if (const auto h = hook.load(std::memory_order_acquire)) h();
  ++allocations;
  if (failing) {
    if (allowed == 0) {
      refused_any = true;
      throw std::bad_alloc();
    }
    // With FailingAllocations(2), two allocations pass and bring this to 0; the third and those
    // after it throw until the object is destroyed.
    --allowed;
  }
  // The unaligned forms pass 0, which this raises to the default alignment; the rounding below
  // divides by it.
  if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
  void* raw = std::malloc(size + align + sizeof(void*));
  if (!raw) throw std::bad_alloc();
  auto addr = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  // With 8-byte pointers, raw 4112 and align 64: 4120 rounds up to 4160, and raw is kept at 4152.
  // The padding is at most align - 1 bytes, so the block stays inside what malloc gave.
  addr = (addr + align - 1) / align * align;
  reinterpret_cast<void**>(addr)[-1] = raw;
  return reinterpret_cast<void*>(addr);
}

void release(void* p) noexcept {
  if (p) std::free(static_cast<void**>(p)[-1]);
}
}  // namespace

namespace tessel::testing {
// The running count is never reset, only compared with this starting value, so counters may nest.
AllocationCounter::AllocationCounter() : start_(allocations) {}
AllocationCounter::~AllocationCounter() = default;
std::size_t AllocationCounter::count() const { return allocations - start_; }
FailingAllocations::FailingAllocations(std::size_t after) {
  failing = true;
  allowed = after;
  refused_any = false;
}
FailingAllocations::~FailingAllocations() { failing = false; }
bool FailingAllocations::refused() const { return refused_any; }
void set_allocation_hook(AllocationHook h) { hook.store(h, std::memory_order_release); }
}  // namespace tessel::testing

void* operator new(std::size_t n) { return counted(n, 0); }
void* operator new[](std::size_t n) { return counted(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return counted(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    // counted() reports failure by throwing, which must not leave a noexcept function, so it
    // becomes the null result callers of this form test for.
    return counted(n, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n, 0);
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
