// Windows: the handles this process holds, by object type ("Semaphore", "Thread", "Event", ...).
// Wine answers GetProcessHandleCount with 0, so the handles are listed through the system's table
// and each one's type asked of the object manager.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <winternl.h>

#include <map>
#include <string>
#include <vector>

namespace tessel::testing {

using HandleCounts = std::map<std::string, int>;

// Returns an empty map when either ntdll function is not found or the table query fails, so an
// empty result does not mean that the process holds no handles.
inline HandleCounts handles_by_type() {
  // Entry and Table are laid over the bytes the system writes, so field order and widths must stay
  // as they are.
  struct Entry {
    ULONG pid;
    BYTE type;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  struct Table {
    ULONG count;
    // Declared with one element, but count entries follow in the buffer.
    Entry entries[1];
  };
  using QuerySystem = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  using QueryObject = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const auto query_system =
      reinterpret_cast<QuerySystem>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  const auto query_object =
      reinterpret_cast<QueryObject>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryObject")));
  HandleCounts counts;
  if (!query_system || !query_object) return counts;
  constexpr ULONG SYSTEM_HANDLE_INFORMATION = 16;
  constexpr ULONG OBJECT_TYPE_INFORMATION = 2;
  constexpr NTSTATUS TOO_SMALL = static_cast<NTSTATUS>(0xC0000004L);
  // Starts at 1 MiB and doubles for as long as the call reports the buffer as too small.
  std::vector<char> table(1 << 20);
  ULONG needed = 0;
  NTSTATUS st = 0;
  while ((st = query_system(SYSTEM_HANDLE_INFORMATION, table.data(), static_cast<ULONG>(table.size()), &needed)) ==
         TOO_SMALL)
    table.resize(table.size() * 2);
  if (st != 0) return counts;
  const auto* t = reinterpret_cast<const Table*>(table.data());
  const DWORD pid = GetCurrentProcessId();
  for (ULONG i = 0; i < t->count; ++i) {
    // The table covers every process, so other processes' entries are skipped.
    if (t->entries[i].pid != pid) continue;
    // Aligned for the UNICODE_STRING read from its start, which holds a pointer.
    alignas(8) char info[1024];
    ULONG length = 0;
    // A handle whose type query fails is still counted, under "?".
    std::string type = "?";
    const HANDLE h = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(t->entries[i].handle));
    if (query_object(h, OBJECT_TYPE_INFORMATION, info, sizeof info, &length) == 0) {
      const auto* name = reinterpret_cast<const UNICODE_STRING*>(info);
      type.clear();
      // Length is in bytes and each character takes two: "Event" has Length 10, giving 5
      // characters.
      for (USHORT k = 0; k < name->Length / 2; ++k) type += static_cast<char>(name->Buffer[k]);
    }
    ++counts[type];
  }
  return counts;
}

// The types whose count grew from `before` to `after`, as "Semaphore +20, Thread +1".
inline std::string grown(const HandleCounts& before, const HandleCounts& after) {
  std::string out;
  for (const auto& [type, n] : after) {
    const auto it = before.find(type);
    // A type absent from before counts as 0 there; 3 before and 23 after gives +20, while a drop
    // is left out.
    const int d = n - (it == before.end() ? 0 : it->second);
    if (d > 0) out += (out.empty() ? "" : ", ") + type + " +" + std::to_string(d);
  }
  return out;
}

}  // namespace tessel::testing
#endif
