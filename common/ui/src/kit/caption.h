// A small muted label.
#pragma once

namespace tessel::kit {

// [main-thread] `text` at size 11 in TEXT_MUTED.
void caption(const char* text);

}  // namespace tessel::kit
