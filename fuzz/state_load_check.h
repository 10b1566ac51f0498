// What must hold when any bytes at all are loaded as saved state; shared by the fuzz target and the
// test that replays its corpus and findings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel::fuzz {

// [main-thread] Loads `data` twice into fresh parameter sets: as a host's stream (length and
// document) and as a document framed with its true length. False when a property fails: a failed
// load changed something, or what a successful load saves does not load back to the same bytes.
bool check_state_load(const std::uint8_t* data, std::size_t size);

}  // namespace tessel::fuzz
