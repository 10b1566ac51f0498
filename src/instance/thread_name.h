// Names the calling thread for debuggers, profilers and crash reports.
#pragma once

namespace tessel {

// [any-thread] Best effort: on Linux the name is cut to 15 bytes; on Windows it is set only where
// the system offers SetThreadDescription (Windows 10 1607 and later), looked up at run time so
// the DLL still loads on older systems.
void name_current_thread(const char* name);

}  // namespace tessel
