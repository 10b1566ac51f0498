/*
 * Lists the names of the current process's threads, with one implementation for Windows and one
 * reading /proc, and counts exact matches. Each call takes a new listing, so a thread that is just
 * starting or ending may be missed or still be counted.
 */
#include "thread_probe.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
// tlhelp32.h needs the types of windows.h first.
#include <tlhelp32.h>
#else
#include <dirent.h>

#include <fstream>
#endif

namespace tessel::testing {

#if defined(_WIN32)

std::vector<std::string> thread_names() {
  using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time, so a system without this function still loads the program and reports
  // empty names.
  const auto get = reinterpret_cast<GetThreadDescriptionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  std::vector<std::string> names;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return names;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry)) {
    // The snapshot covers the threads of the whole system, whatever process id is passed.
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    std::string name;
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
    if (thread) {
      PWSTR wide = nullptr;
      if (get && SUCCEEDED(get(thread, &wide)) && wide) {
        for (PWSTR c = wide; *c; ++c) name.push_back(static_cast<char>(*c));
        LocalFree(wide);
      }
      CloseHandle(thread);
    }
    names.push_back(name);
  }
  CloseHandle(snap);
  return names;
}

#else

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    // A thread can end between the directory read and this one; the read then fails and it is left
    // out.
    if (std::getline(comm, name)) names.push_back(name);
  }
  closedir(dir);
  return names;
}

#endif

// Linux keeps at most 15 bytes of a thread name: "tessel-analysis" just fits, and a longer name
// would not match.
int count_threads_named(const std::string& name) {
  const auto names = thread_names();
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

}  // namespace tessel::testing
