// The names of this process's threads, as the system reports them.
#pragma once

#include <string>
#include <vector>

namespace tessel::testing {

// Linux: /proc/self/task/*/comm. Windows: every thread's description (empty where unnamed).
std::vector<std::string> thread_names();
// How many threads carry exactly this name.
int count_threads_named(const std::string& name);

}  // namespace tessel::testing
