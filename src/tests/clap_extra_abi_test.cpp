// Our declarations of the newer CLAP extensions must match the ABI hosts were built with.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "clap/clap_extra.h"

// Pins struct sizes, field offsets, constants and id strings to literal values, so an edit to a
// declaration that shifts a field fails here instead of making host and plug-in read different
// bytes. The checks are EXPECTs, so one run reports every mismatch in a test.
TEST(ClapExtraAbi, AudioPortsConfigLayout) {
  EXPECT_EQ(sizeof(clap_audio_ports_config_t), 304u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, name), 4u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, input_port_count), 260u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, output_port_count), 264u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, has_main_input), 268u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, main_input_channel_count), 272u);
  // The channel count ends at 276 and an 8-byte pointer must start on a multiple of 8, hence 280;
  // these offsets hold for 64-bit builds only.
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, main_input_port_type), 280u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, has_main_output), 288u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, main_output_channel_count), 292u);
  EXPECT_EQ(offsetof(clap_audio_ports_config_t, main_output_port_type), 296u);
  EXPECT_EQ(sizeof(clap_plugin_audio_ports_config_t), 3 * sizeof(void*));
}

TEST(ClapExtraAbi, RemoteControlsPageLayout) {
  // 256 + 4 + 256 bytes, eight 4-byte parameter ids (516 to 548) and a one-byte flag make 549,
  // rounded up to 552 by the 4-byte alignment.
  EXPECT_EQ(sizeof(clap_remote_controls_page_t), 552u);
  EXPECT_EQ(offsetof(clap_remote_controls_page_t, page_id), 256u);
  EXPECT_EQ(offsetof(clap_remote_controls_page_t, page_name), 260u);
  EXPECT_EQ(offsetof(clap_remote_controls_page_t, param_ids), 516u);
  EXPECT_EQ(offsetof(clap_remote_controls_page_t, is_for_preset), 548u);
  EXPECT_EQ(sizeof(clap_plugin_remote_controls_t), 2 * sizeof(void*));
}

TEST(ClapExtraAbi, SmallExtensionTables) {
  // Tables of function pointers are measured in pointers, so an added or dropped entry shows at
  // any pointer width.
  EXPECT_EQ(sizeof(clap_plugin_render_t), 2 * sizeof(void*));
  EXPECT_EQ(sizeof(clap_plugin_render_mode), 4u);
  EXPECT_EQ(CLAP_RENDER_REALTIME, 0);
  EXPECT_EQ(CLAP_RENDER_OFFLINE, 1);
  EXPECT_EQ(sizeof(clap_plugin_tail_t), sizeof(void*));
  EXPECT_EQ(sizeof(clap_host_voice_info_t), sizeof(void*));
  EXPECT_EQ(sizeof(clap_plugin_posix_fd_support_t), sizeof(void*));
  EXPECT_EQ(sizeof(clap_host_posix_fd_support_t), 3 * sizeof(void*));
  // Separate bits, 1 | 2 | 4 = 7, so one flags value can carry several conditions.
  EXPECT_EQ(CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE | CLAP_POSIX_FD_ERROR, 7);
}

TEST(ClapExtraAbi, Ids) {
  EXPECT_STREQ(CLAP_EXT_AUDIO_PORTS_CONFIG, "clap.audio-ports-config");
  EXPECT_STREQ(CLAP_EXT_RENDER, "clap.render");
  EXPECT_STREQ(CLAP_EXT_TAIL, "clap.tail");
  // The "/2" belongs to the id: extensions are looked up by the whole string.
  EXPECT_STREQ(CLAP_EXT_REMOTE_CONTROLS, "clap.remote-controls/2");
  EXPECT_STREQ(CLAP_EXT_VOICE_INFO, "clap.voice-info");
  EXPECT_STREQ(CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support");
}
