// Saved-state documents shared by the state tests, written out by hand from the format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessel_version.h"

namespace tessel::testing {

// A fresh instance: the parameter defaults, the editor at 1040 by 650 and the default alignment,
// saved by this release (project() in CMakeLists.txt).
inline constexpr std::string_view DEFAULT_DOCUMENT =
    R"({"version":")" TESSEL_VERSION
    R"(","params":{"bypass":{"bool":false},"gate":{"f32":-50.0},"high":{"f32":6000.0},)"
    R"("listen":{"string":"layer"},"low":{"f32":60.0},"mode":{"string":"follow"},"output":{"f32":0.0},)"
    R"("response":{"f32":1.5},"sections":{"i32":4}},"fields":{"editor":"{\"size\":[1040,650]}",)"
    R"("tessel-fit":"{\"flip\":false,\"count\":0,\"sections\":[{\"fc\":1000.0,\"q\":0.7},)"
    R"({\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7}]}"}})";

// Every parameter, the editor size and the alignment away from their defaults, byte for byte as
// Tessel 0.4.0 saved them (its tests held its saves to exactly these bytes). Projects saved then
// must keep loading unchanged.
inline constexpr std::string_view SAVED_BY_0_4_0 =
    R"({"version":"0.4.0","params":{"bypass":{"bool":true},"gate":{"f32":-61.25},"high":{"f32":9000.5},)"
    R"("listen":{"string":"sum"},"low":{"f32":45.0},"mode":{"string":"learn"},"output":{"f32":-3.7},)"
    R"("response":{"f32":0.75},"sections":{"i32":2}},"fields":{"editor":"{\"size\":[1200,720]}",)"
    R"("tessel-fit":"{\"flip\":true,\"count\":3,\"sections\":[{\"fc\":87.5,\"q\":0.9},{\"fc\":140.25,\"q\":1.2},)"
    R"({\"fc\":2000.0,\"q\":3.5},{\"fc\":1000.0,\"q\":0.7}]}"}})";

// What this release saves after loading `document`, which an earlier release saved: the same
// bytes with this release's "version" (the only "version" key, first in the document).
inline std::string resaved(std::string_view document) {
  const std::string_view head = R"({"version":")";
  const auto end = document.find('"', head.size());
  if (document.substr(0, head.size()) != head || end == std::string_view::npos) return "not a saved document";
  return std::string(head) + TESSEL_VERSION + std::string(document.substr(end));
}

// The default document with each `from` replaced by `to` (each must occur exactly once).
inline std::string default_with(std::vector<std::pair<std::string_view, std::string_view>> edits) {
  std::string doc(DEFAULT_DOCUMENT);
  for (const auto& [from, to] : edits) {
    const auto at = doc.find(from);
    if (at == std::string::npos || doc.find(from, at + 1) != std::string::npos)
      return "edit not unique: " + std::string(from);
    doc.replace(at, from.size(), to);
  }
  return doc;
}

// The stream form: the length as 8 bytes, least significant first, then the document.
inline std::string framed(std::string_view document, std::uint64_t length) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  out += document;
  return out;
}
inline std::string framed(std::string_view document) { return framed(document, document.size()); }

}  // namespace tessel::testing
