// Extension declarations the installed CLAP 1.1 headers do not carry, written from the CLAP ABI.
// Their layout is checked against the ABI (sizes and offsets, 64-bit targets) at the end.
#pragma once

#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- audio ports config
static const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// Member order and types are the binary contract with the host. The id takes 4 bytes and the name
// 256, so the two counts sit at 260 and 264 with no gap, and the first flag follows at 268.
typedef struct clap_audio_ports_config {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  bool has_main_input;
  uint32_t main_input_channel_count;
  // The pointer needs 8-byte alignment: the channel count above ends at 276, so 4 bytes of padding
  // put this member at 280.
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
} clap_audio_ports_config_t;

// The host calls these by position. Swapping two members would still pass the size check at the
// end of the header, so their order has to be kept by hand.
typedef struct clap_plugin_audio_ports_config {
  uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
  bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
  bool(CLAP_ABI* select)(const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

// ---- render
static const char CLAP_EXT_RENDER[] = "clap.render";
enum { CLAP_RENDER_REALTIME = 0, CLAP_RENDER_OFFLINE = 1 };
// A fixed-width integer rather than the enum's own type, whose size the language leaves to the
// compiler; it crosses the ABI as 4 bytes.
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
  bool(CLAP_ABI* has_hard_realtime_requirement)(const clap_plugin_t* plugin);
  bool(CLAP_ABI* set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

// ---- tail
static const char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail {
  uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;

// ---- posix fd support (the Linux editor's event source)
static const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
// Separate bits with the values 1, 2 and 4, so a set of conditions is passed as their bitwise or.
enum { CLAP_POSIX_FD_READ = 1 << 0, CLAP_POSIX_FD_WRITE = 1 << 1, CLAP_POSIX_FD_ERROR = 1 << 2 };
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
  void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

// Filled in by the host, so an entry may be null; ClapGuiExtension tests register_fd and
// unregister_fd before it relies on them.
typedef struct clap_host_posix_fd_support {
  bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

#ifdef __cplusplus
}

#include <cstddef>

// The numbers below hold only with 8-byte pointers, so a 32-bit build stops here with a readable
// message. The checks are inside the C++ branch; including the header from C skips them.
static_assert(sizeof(void*) == 8, "the layouts below are those of 64-bit hosts");
static_assert(sizeof(clap_audio_ports_config_t) == 304);
static_assert(offsetof(clap_audio_ports_config_t, name) == 4);
static_assert(offsetof(clap_audio_ports_config_t, input_port_count) == 260);
static_assert(offsetof(clap_audio_ports_config_t, output_port_count) == 264);
static_assert(offsetof(clap_audio_ports_config_t, has_main_input) == 268);
static_assert(offsetof(clap_audio_ports_config_t, main_input_channel_count) == 272);
static_assert(offsetof(clap_audio_ports_config_t, main_input_port_type) == 280);
static_assert(offsetof(clap_audio_ports_config_t, has_main_output) == 288);
static_assert(offsetof(clap_audio_ports_config_t, main_output_channel_count) == 292);
static_assert(offsetof(clap_audio_ports_config_t, main_output_port_type) == 296);
// For the function tables only the number of pointers is checked, not their order or signatures.
static_assert(sizeof(clap_plugin_audio_ports_config_t) == 3 * sizeof(void*));
static_assert(sizeof(clap_plugin_render_t) == 2 * sizeof(void*));
static_assert(sizeof(clap_plugin_render_mode) == 4);
static_assert(CLAP_RENDER_REALTIME == 0 && CLAP_RENDER_OFFLINE == 1);
static_assert(sizeof(clap_plugin_tail_t) == sizeof(void*));
static_assert(sizeof(clap_plugin_posix_fd_support_t) == sizeof(void*));
static_assert(sizeof(clap_host_posix_fd_support_t) == 3 * sizeof(void*));
static_assert((CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE | CLAP_POSIX_FD_ERROR) == 7);
#endif
