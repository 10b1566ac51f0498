// Thin CLAP adapter: decodes host calls, events and buffers into PluginInstance operations.
#include "clap/clap_plugin.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-features.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "clap/clap_extra.h"
#include "clap/clap_gui_tables.h"
#include "clap/clap_params.h"
#include "clap/clap_plugin_object.h"
#include "clap/host_call.h"
#include "state/plugin_state.h"
#include "state/state_stream.h"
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
  return host_call(false, [p] { return init(p); });
}

void CLAP_ABI plugin_destroy(const clap_plugin_t* p) { delete self(p); }

// [main-thread]
bool activate(const clap_plugin_t* p, double sample_rate) {
  auto* s = self(p);
  assert_main_thread(s->host);
  if (!s->instance.initialize(static_cast<float>(sample_rate))) return false;
  s->active = true;
  // The engine adds no latency, so the host is never told of a change.
  if (s->reported_latency != 0 && s->host.latency && s->host.latency->changed) {
    s->reported_latency = 0;
    s->host.latency->changed(s->host.host);
  }
  return true;
}

// A failed activation (a refused rate, or an allocation or thread start that failed) leaves the
// instance inactive.
bool CLAP_ABI plugin_activate(const clap_plugin_t* p, double sample_rate, uint32_t, uint32_t) {
  return host_call(false, [&] { return activate(p, sample_rate); });
}

void CLAP_ABI plugin_deactivate(const clap_plugin_t* p) {
  auto* s = self(p);
  assert_main_thread(s->host);
  host_call([s] { s->instance.deactivate(); });
  s->active = false;
}

bool CLAP_ABI plugin_start_processing(const clap_plugin_t* p) {
  assert_audio_thread(self(p)->host);
  return host_call(false, [p] {
    self(p)->instance.reset();
    return true;
  });
}

void CLAP_ABI plugin_stop_processing(const clap_plugin_t*) {}

void CLAP_ABI plugin_reset(const clap_plugin_t* p) {
  assert_audio_thread(self(p)->host);
  host_call([p] { self(p)->instance.reset(); });
}

// [audio-thread] One piece [start, end) of the host block.
void process_piece(PluginInstance& inst, const clap_process_t* proc, std::uint32_t start, std::uint32_t end) {
  // A piece of no frames still goes through: the settings are read at every process call.
  if (end < start || !inst.has_engine()) return;  // no engine: buffers stay as they are
  const clap_audio_buffer_t& out = proc->audio_outputs[0];
  // The host's port array is not trusted to match its count.
  const std::uint32_t inputs = proc->audio_inputs ? proc->audio_inputs_count : 0;
  const clap_audio_buffer_t* in = inputs > 0 ? &proc->audio_inputs[0] : nullptr;
  const std::uint32_t n = std::min<std::uint32_t>(out.channel_count, 2);
  float* main[2] = {nullptr, nullptr};
  for (std::uint32_t c = 0; c < n; ++c) {
    if (!out.data32 || !out.data32[c]) return;
    main[c] = out.data32[c] + start;
  }
  for (std::uint32_t c = 0; c < n; ++c) {
    // The main buffer is processed in place: bring the input over when the host keeps them apart.
    // A channel the host does not give reads as silence, never as the output buffer's old content.
    const float* src = (in && in->data32 && c < in->channel_count && in->data32[c]) ? in->data32[c] + start : nullptr;
    if (!src)
      std::memset(main[c], 0, sizeof(float) * (end - start));
    else if (src != main[c])
      std::memmove(main[c], src, sizeof(float) * (end - start));
  }
  const float* side[2] = {nullptr, nullptr};
  std::uint32_t side_channels = 0;
  if (inputs > 1 && proc->audio_inputs[1].data32) {
    const clap_audio_buffer_t& sc = proc->audio_inputs[1];
    side_channels = std::min<std::uint32_t>(sc.channel_count, 2);
    for (std::uint32_t c = 0; c < side_channels; ++c) side[c] = sc.data32[c] ? sc.data32[c] + start : nullptr;
  }
  AudioBuffers io;
  io.main = main;
  io.main_channels = n;
  io.side = side_channels ? side : nullptr;
  io.side_channels = side_channels;
  io.side_frames = end - start;
  io.frames = end - start;
  inst.process(io);
}

// [audio-thread]
clap_process_status process(const clap_plugin_t* p, const clap_process_t* proc) {
  auto* s = self(p);
  assert_audio_thread(s->host);
  if (!proc) return CLAP_PROCESS_ERROR;
  auto& params = *s->instance.params();
  const bool has_audio = proc->audio_outputs_count > 0 && proc->audio_outputs;
  const std::uint32_t frames = proc->frames_count;
  send_editor_events(s->editor_events, proc->out_events, params);
  const clap_input_events_t* in = proc->in_events;
  const std::uint32_t n_events = (in && in->size && in->get) ? in->size(in) : 0;
  std::uint32_t piece_start = 0;
  for (std::uint32_t i = 0; i < n_events; ++i) {
    const clap_event_header_t* ev = in->get(in, i);
    if (!ev) continue;
    if (ev->space_id == CLAP_CORE_EVENT_SPACE_ID && ev->type == CLAP_EVENT_TRANSPORT) {
      // A transport event splits the block; the parameter events before it govern the piece.
      const std::uint32_t t = std::min(ev->time, frames);
      if (has_audio && t > piece_start) {
        process_piece(s->instance, proc, piece_start, t);
        piece_start = t;
      }
      continue;
    }
    apply_event(params, ev);
  }
  if (has_audio) {
    if (piece_start < frames || frames == 0) process_piece(s->instance, proc, piece_start, frames);
  }
  return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
}

// Nothing on the audio path throws; only the plug-in lock could, were the system to refuse it.
clap_process_status CLAP_ABI plugin_process(const clap_plugin_t* p, const clap_process_t* proc) {
  return host_call(clap_process_status{CLAP_PROCESS_ERROR}, [p, proc] { return process(p, proc); });
}

// ---------------------------------------------------------------- audio ports

uint32_t CLAP_ABI ports_count(const clap_plugin_t*, bool is_input) { return is_input ? 2 : 1; }

bool CLAP_ABI ports_get(const clap_plugin_t* p, uint32_t index, bool is_input, clap_audio_port_info_t* info) {
  if (!info) return false;
  const PortLayout& l = self(p)->instance.layout();
  std::memset(info, 0, sizeof *info);
  info->channel_count = l.channels;
  info->port_type = l.port_type;
  if (is_input && index == 0) {
    info->id = 0;
    std::snprintf(info->name, sizeof info->name, "%s", "Input");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->in_place_pair = 2;
  } else if (is_input && index == 1) {
    info->id = 1;
    std::snprintf(info->name, sizeof info->name, "%s", "Sidechain Input");
    info->flags = 0;
    info->in_place_pair = CLAP_INVALID_ID;
  } else if (!is_input && index == 0) {
    info->id = 2;
    std::snprintf(info->name, sizeof info->name, "%s", "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->in_place_pair = 0;
  } else {
    return false;
  }
  return true;
}

const clap_plugin_audio_ports_t AUDIO_PORTS = {ports_count, ports_get};

uint32_t CLAP_ABI config_count(const clap_plugin_t*) { return 2; }

bool CLAP_ABI config_get(const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config) {
  if (index >= 2 || !config) return false;
  const PortLayout& l = PORT_LAYOUTS[index];
  std::memset(config, 0, sizeof *config);
  config->id = l.id;
  std::snprintf(config->name, sizeof config->name, "%s", l.name);
  config->input_port_count = 2;
  config->output_port_count = 1;
  config->has_main_input = true;
  config->main_input_channel_count = l.channels;
  config->main_input_port_type = l.port_type;
  config->has_main_output = true;
  config->main_output_channel_count = l.channels;
  config->main_output_port_type = l.port_type;
  return true;
}

bool CLAP_ABI config_select(const clap_plugin_t* p, clap_id id) {
  auto* s = self(p);
  if (s->active) return false;  // CLAP allows a layout change only while deactivated
  return s->instance.select_layout(id);
}

const clap_plugin_audio_ports_config_t AUDIO_PORTS_CONFIG = {config_count, config_get, config_select};

// ---------------------------------------------------------------- small extensions

uint32_t CLAP_ABI latency_get(const clap_plugin_t*) { return 0; }
const clap_plugin_latency_t LATENCY = {latency_get};

uint32_t CLAP_ABI tail_get(const clap_plugin_t*) { return 0; }
const clap_plugin_tail_t TAIL = {tail_get};

bool CLAP_ABI render_hard_realtime(const clap_plugin_t*) { return false; }
bool CLAP_ABI render_set(const clap_plugin_t*, clap_plugin_render_mode mode) {
  return mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE;
}
const clap_plugin_render_t RENDER = {render_hard_realtime, render_set};

uint32_t CLAP_ABI remote_count(const clap_plugin_t*) { return 0; }
bool CLAP_ABI remote_get(const clap_plugin_t*, uint32_t, clap_remote_controls_page_t*) { return false; }
const clap_plugin_remote_controls_t REMOTE_CONTROLS = {remote_count, remote_get};

// ---------------------------------------------------------------- state

// [main-thread]
bool save(const clap_plugin_t* p, const clap_ostream_t* stream) {
  assert_main_thread(self(p)->host);
  const PluginInstance& inst = self(p)->instance;
  const std::string document = save_state_document(*inst.params(), *inst.editor_state(), *inst.alignment());
  const auto write = [](void* ctx, const void* buffer, std::uint64_t size) {
    const auto* s = static_cast<const clap_ostream_t*>(ctx);
    return s->write(s, buffer, size);
  };
  return write_state_stream(write, const_cast<clap_ostream_t*>(stream), document);
}

// [main-thread]
bool load(const clap_plugin_t* p, const clap_istream_t* stream) {
  auto* s = self(p);
  assert_main_thread(s->host);
  const auto read = [](void* ctx, void* buffer, std::uint64_t size) {
    const auto* in = static_cast<const clap_istream_t*>(ctx);
    return in->read(in, buffer, size);
  };
  const auto document = read_state_stream(read, const_cast<clap_istream_t*>(stream));
  PluginInstance& inst = s->instance;
  if (!document || !load_state_document(*inst.params(), *inst.editor_state(), *inst.alignment(), *document))
    return false;
  const bool ok = s->instance.reinitialize_after_load();
  // Automation lanes and generic editors show the loaded values.
  if (s->host.params && s->host.params->rescan) s->host.params->rescan(s->host.host, CLAP_PARAM_RESCAN_VALUES);
  return ok;
}

bool CLAP_ABI state_save(const clap_plugin_t* p, const clap_ostream_t* stream) {
  if (!stream || !stream->write) return false;
  return host_call(false, [p, stream] { return save(p, stream); });
}

// A load that throws half way has set some values and not others, as a load that fails its
// re-initialize has; the host sees a failed load either way.
bool CLAP_ABI state_load(const clap_plugin_t* p, const clap_istream_t* stream) {
  if (!stream || !stream->read) return false;
  return host_call(false, [p, stream] { return load(p, stream); });
}

const clap_plugin_state_t STATE = {state_save, state_load};

// ---------------------------------------------------------------- extension lookup

const void* CLAP_ABI plugin_get_extension(const clap_plugin_t*, const char* id) {
  if (!id) return nullptr;
  struct Entry {
    const char* id;
    const void* ext;
  };
  static const Entry EXTENSIONS[] = {
      {CLAP_EXT_AUDIO_PORTS, &AUDIO_PORTS},
      {CLAP_EXT_AUDIO_PORTS_CONFIG, &AUDIO_PORTS_CONFIG},
      {CLAP_EXT_LATENCY, &LATENCY},
      {CLAP_EXT_PARAMS, &PARAMS_EXTENSION},
      {CLAP_EXT_REMOTE_CONTROLS, &REMOTE_CONTROLS},
      {CLAP_EXT_RENDER, &RENDER},
      {CLAP_EXT_STATE, &STATE},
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
  return host_call(static_cast<const clap_plugin_t*>(nullptr), [host] { return create(host); });
}

}  // namespace tessel
