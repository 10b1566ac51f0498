// Switches the whole process to a locale whose decimal separator is a comma, as another module
// loaded into a host may do, and back again at the end of the scope.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace tessel::testing {

class CommaLocale {
 public:
  CommaLocale() {
    const char* saved = std::setlocale(LC_ALL, nullptr);
    saved_ = saved ? saved : "C";
    // glibc's name (scripts/setup.sh generates it), then the Windows C runtime's names.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"})
      if (std::setlocale(LC_ALL, name)) break;
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    active_ = std::strcmp(std::localeconv()->decimal_point, ",") == 0 && std::strcmp(text, "1,50") == 0;
  }
  ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  // True when printf really writes "1,50" now: without it the tests could not see the fault.
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace tessel::testing
