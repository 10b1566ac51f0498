/*
 * Hands the calling thread's name to the system through one of three bodies chosen at compile
 * time; the last does nothing.
 */
#include "instance/thread_name.h"

#if defined(_WIN32)
#include <windows.h>

#include <cwchar>
#elif defined(__linux__)
#include <pthread.h>

#include <cstring>
#endif

namespace tessel {

#if defined(_WIN32)

void name_current_thread(const char* name) {
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return;
  const auto set =
      reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  if (!set) return;
  wchar_t wide[64];
  std::size_t i = 0;
  // Stops after 63 characters to leave room for the terminator; the cast keeps bytes from 0x80 up
  // from being sign-extended.
  for (; name[i] && i + 1 < sizeof wide / sizeof wide[0]; ++i) wide[i] = static_cast<unsigned char>(name[i]);
  wide[i] = L'\0';
  set(GetCurrentThread(), wide);
}

#elif defined(__linux__)

void name_current_thread(const char* name) {
  char short_name[16];
  std::strncpy(short_name, name, sizeof short_name - 1);
  // strncpy writes no terminator when the name fills all 15 bytes.
  short_name[sizeof short_name - 1] = '\0';
  pthread_setname_np(pthread_self(), short_name);
}

#else

void name_current_thread(const char*) {}

#endif

}  // namespace tessel
