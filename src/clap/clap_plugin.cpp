// The plug-in's own table: the descriptor, the lifecycle calls, process and the extension lookup.
// The extensions' tables live beside it (clap_params, clap_state, clap_ports, clap_gui_tables).
#include "clap/clap_plugin.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-features.h>

#include <algorithm>
#include <cstring>

#include "clap/clap_extra.h"
#include "clap/clap_gui_tables.h"
#include "clap/clap_params.h"
#include "clap/clap_plugin_object.h"
#include "clap/clap_ports.h"
#include "clap/clap_state.h"
#include "clap/host_call_guard.h"
#include "tessel_version.h"

namespace tessel {

namespace {

const char* FEATURES[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_UTILITY, CLAP_PLUGIN_FEATURE_STEREO,
                          CLAP_PLUGIN_FEATURE_MONO, nullptr};

}  // namespace

const clap_plugin_descriptor_t DESCRIPTOR = {
    CLAP_VERSION_INIT,
    "io.quib.keelhouse.tessel",
    "Tessel",
    "Keelhouse",
    "",
    nullptr,
    nullptr,
    TESSEL_VERSION,
    "Align the phase of a bass layer to a sidechain layer so the two sum instead of cancel",
    FEATURES,
};

namespace {

ClapPlugin* self(const clap_plugin_t* p) { return &clap_plugin_object(p); }

// ---------------------------------------------------------------- plug-in callbacks

// [main-thread] The CLAP calls' bodies below may throw; their CLAP_ABI wrappers may not.
bool init(const clap_plugin_t* p) {
  self(p)->host.look_up();
  return true;
}

bool CLAP_ABI plugin_init(const clap_plugin_t* p) {
  return guard_host_call(false, [p] { return init(p); });
}

void CLAP_ABI plugin_destroy(const clap_plugin_t* p) { delete self(p); }

// [main-thread] The engine adds no latency, so the host is never told of a change.
bool activate(const clap_plugin_t* p, double sample_rate) {
  auto* s = self(p);
  assert_main_thread(s->host);
  return s->instance.initialize(static_cast<float>(sample_rate));
}

// A failed activation (a refused rate, or an allocation or thread start that failed) leaves the
// instance inactive.
bool CLAP_ABI plugin_activate(const clap_plugin_t* p, double sample_rate, uint32_t, uint32_t) {
  return guard_host_call(false, [&] { return activate(p, sample_rate); });
}

void CLAP_ABI plugin_deactivate(const clap_plugin_t* p) {
  auto* s = self(p);
  assert_main_thread(s->host);
  guard_host_call([s] { s->instance.deactivate(); });
}

bool CLAP_ABI plugin_start_processing(const clap_plugin_t* p) {
  assert_audio_thread(self(p)->host);
  return guard_host_call(false, [p] {
    self(p)->instance.reset();
    return true;
  });
}

void CLAP_ABI plugin_stop_processing(const clap_plugin_t*) {}

void CLAP_ABI plugin_reset(const clap_plugin_t* p) {
  assert_audio_thread(self(p)->host);
  guard_host_call([p] { self(p)->instance.reset(); });
}

// [audio-thread] The host's block, its buffers presented as the instance takes them.
void process_block(PluginInstance& inst, const clap_process_t* proc) {
  // A block of no frames still goes through: the settings are read at every process call.
  if (!inst.has_engine()) return;  // no engine: buffers stay as they are
  const std::uint32_t frames = proc->frames_count;
  const clap_audio_buffer_t& out = proc->audio_outputs[0];
  // The host's port array is not trusted to match its count.
  const std::uint32_t inputs = proc->audio_inputs ? proc->audio_inputs_count : 0;
  const clap_audio_buffer_t* in = inputs > 0 ? &proc->audio_inputs[0] : nullptr;
  const std::uint32_t n = std::min<std::uint32_t>(out.channel_count, 2);
  float* main[2] = {nullptr, nullptr};
  for (std::uint32_t c = 0; c < n; ++c) {
    if (!out.data32 || !out.data32[c]) return;
    main[c] = out.data32[c];
  }
  for (std::uint32_t c = 0; c < n; ++c) {
    // The main buffer is processed in place: bring the input over when the host keeps them apart.
    // A channel the host does not give reads as silence, never as the output buffer's old content.
    const float* src = (in && in->data32 && c < in->channel_count && in->data32[c]) ? in->data32[c] : nullptr;
    if (!src)
      std::memset(main[c], 0, sizeof(float) * frames);
    else if (src != main[c])
      std::memmove(main[c], src, sizeof(float) * frames);
  }
  const float* side[2] = {nullptr, nullptr};
  std::uint32_t side_channels = 0;
  if (inputs > 1 && proc->audio_inputs[1].data32) {
    const clap_audio_buffer_t& sc = proc->audio_inputs[1];
    side_channels = std::min<std::uint32_t>(sc.channel_count, 2);
    for (std::uint32_t c = 0; c < side_channels; ++c) side[c] = sc.data32[c];
  }
  AudioBuffers io;
  io.main = main;
  io.main_channels = n;
  io.side = side_channels ? side : nullptr;
  io.side_channels = side_channels;
  io.side_frames = frames;
  io.frames = frames;
  inst.process(io);
}

// [audio-thread]
clap_process_status process(const clap_plugin_t* p, const clap_process_t* proc) {
  auto* s = self(p);
  assert_audio_thread(s->host);
  if (!proc) return CLAP_PROCESS_ERROR;
  auto& params = *s->instance.params();
  send_editor_events(s->editor_events, proc->out_events, params);
  // Automation is not sample-accurate: every parameter event of the block applies before its
  // audio, and the events Tessel has no use for (transport, notes) are passed over.
  apply_all_events(params, proc->in_events);
  if (proc->audio_outputs_count > 0 && proc->audio_outputs) process_block(s->instance, proc);
  return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
}

// Nothing on the audio path throws; only the plug-in lock could, were the system to refuse it.
clap_process_status CLAP_ABI plugin_process(const clap_plugin_t* p, const clap_process_t* proc) {
  return guard_host_call(clap_process_status{CLAP_PROCESS_ERROR}, [p, proc] { return process(p, proc); });
}

// ---------------------------------------------------------------- small extensions

uint32_t CLAP_ABI latency_get(const clap_plugin_t*) { return 0; }
const clap_plugin_latency_t LATENCY = {latency_get};

uint32_t CLAP_ABI tail_get(const clap_plugin_t*) { return 0; }
const clap_plugin_tail_t TAIL = {tail_get};

bool CLAP_ABI render_hard_realtime(const clap_plugin_t*) { return false; }
bool CLAP_ABI render_set(const clap_plugin_t* p, clap_plugin_render_mode mode) {
  if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) return false;
  self(p)->instance.set_render_offline(mode == CLAP_RENDER_OFFLINE);
  return true;
}
const clap_plugin_render_t RENDER = {render_hard_realtime, render_set};

// ---------------------------------------------------------------- extension lookup

const void* CLAP_ABI plugin_get_extension(const clap_plugin_t*, const char* id) {
  if (!id) return nullptr;
  struct Entry {
    const char* id;
    const void* ext;
  };
  static const Entry EXTENSIONS[] = {
      {CLAP_EXT_AUDIO_PORTS, &AUDIO_PORTS_EXTENSION},
      {CLAP_EXT_AUDIO_PORTS_CONFIG, &AUDIO_PORTS_CONFIG_EXTENSION},
      {CLAP_EXT_LATENCY, &LATENCY},
      {CLAP_EXT_PARAMS, &PARAMS_EXTENSION},
      {CLAP_EXT_RENDER, &RENDER},
      {CLAP_EXT_STATE, &STATE_EXTENSION},
      {CLAP_EXT_TAIL, &TAIL},
  };
  for (const auto& e : EXTENSIONS)
    if (std::strcmp(id, e.id) == 0) return e.ext;
  return gui_extension_table(id);
}

void CLAP_ABI plugin_on_main_thread(const clap_plugin_t*) {}

}  // namespace

PluginInstance& instance_of(const clap_plugin_t* plugin) { return self(plugin)->instance; }

namespace {

// [main-thread]
const clap_plugin_t* create(const clap_host_t* host) {
  auto* s = new ClapPlugin(host);
  s->plugin.desc = &DESCRIPTOR;
  s->plugin.plugin_data = s;
  s->plugin.init = plugin_init;
  s->plugin.destroy = plugin_destroy;
  s->plugin.activate = plugin_activate;
  s->plugin.deactivate = plugin_deactivate;
  s->plugin.start_processing = plugin_start_processing;
  s->plugin.stop_processing = plugin_stop_processing;
  s->plugin.reset = plugin_reset;
  s->plugin.process = plugin_process;
  s->plugin.get_extension = plugin_get_extension;
  s->plugin.on_main_thread = plugin_on_main_thread;
  return &s->plugin;
}

}  // namespace

const clap_plugin_t* create_clap_plugin(const clap_host_t* host) {
  return guard_host_call(static_cast<const clap_plugin_t*>(nullptr), [host] { return create(host); });
}

}  // namespace tessel
