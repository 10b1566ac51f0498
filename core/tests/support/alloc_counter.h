// Counts heap allocations made by the current thread while a counter is alive, so tests can prove
// that audio-thread code never allocates. Linking alloc_counter.cpp replaces the global operator
// new and delete of the test program.
#pragma once

#include <cstddef>

namespace tessel::testing {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  // Allocations by this thread since construction.
  std::size_t count() const;

 private:
  std::size_t start_;
};

// Makes the current thread's allocations fail with std::bad_alloc from the (after + 1)-th one on,
// for as long as it is alive, so tests can walk an allocation failure through every step of a call.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t after);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  // True once an allocation was refused.
  bool refused() const;
};

// Called at the start of every allocation in the test program, on the allocating thread, before it
// is counted; nullptr removes it. It must not allocate. The allocation gates hold threads with it.
using AllocationHook = void (*)();
void set_allocation_hook(AllocationHook hook);

}  // namespace tessel::testing
