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

}  // namespace tessel::testing
