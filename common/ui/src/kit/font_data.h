// The two Roboto Condensed faces and DejaVu Sans Mono, compiled into the binary as constant bytes.
#pragma once

#include <cstddef>

namespace tessel::kit {

struct FontBytes {
  const unsigned char* data;
  std::size_t size;
};

// [any-thread]
FontBytes regular_font_bytes();
FontBytes medium_font_bytes();
FontBytes mono_font_bytes();

}  // namespace tessel::kit
