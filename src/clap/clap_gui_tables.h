// The editor's extensions as the host asks for them.
#pragma once

namespace tessel {

// [any-thread] "clap.gui" (always), and on Linux "clap.timer-support" and
// "clap.posix-fd-support"; null for any other id.
const void* gui_extension_table(const char* id);

}  // namespace tessel
