// Saved-state documents shared by the state tests, written out by hand from the format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel::testing {

// A fresh instance: the parameter defaults, the editor at 1040 by 650 and the default alignment.
inline constexpr std::string_view DEFAULT_DOCUMENT =
    R"({"version":"0.4.0","params":{"bypass":{"bool":false},"gate":{"f32":-50.0},"high":{"f32":6000.0},)"
    R"("listen":{"string":"layer"},"low":{"f32":60.0},"mode":{"string":"follow"},"output":{"f32":0.0},)"
    R"("response":{"f32":1.5},"sections":{"i32":4}},"fields":{"editor":"{\"size\":[1040,650]}",)"
    R"("tessel-fit":"{\"flip\":false,\"count\":0,\"sections\":[{\"fc\":1000.0,\"q\":0.7},)"
    R"({\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7},{\"fc\":1000.0,\"q\":0.7}]}"}})";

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
