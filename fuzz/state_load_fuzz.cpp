// libFuzzer entry: every input is loaded as saved state; a failed property stops the run.
#include <cstdlib>

#include "state_load_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!tessel::fuzz::check_state_load(data, size)) std::abort();
  return 0;
}
