// "clap.audio-ports" and "clap.audio-ports-config": the three ports of every layout, and the two
// layouts a host may choose between while the plug-in is not active.
#include "clap/clap_ports.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "clap/clap_plugin_object.h"

namespace tessel {

namespace {

// The ports of every layout, in the order the host counts them per direction. The main ports
// carry the layout's channels and work in place; the sidechain only listens.
struct Port {
  bool input;
  clap_id id;
  const char* name;
  std::uint32_t flags;
  clap_id in_place_pair;
};
constexpr clap_id MAIN_INPUT_ID = 0, SIDECHAIN_ID = 1, OUTPUT_ID = 2;
constexpr Port PORTS[] = {
    {true, MAIN_INPUT_ID, "Input", CLAP_AUDIO_PORT_IS_MAIN, OUTPUT_ID},
    {true, SIDECHAIN_ID, "Sidechain Input", 0, CLAP_INVALID_ID},
    {false, OUTPUT_ID, "Output", CLAP_AUDIO_PORT_IS_MAIN, MAIN_INPUT_ID},
};

// [any-thread] Ports of one direction.
constexpr std::uint32_t port_count(bool input) {
  std::uint32_t n = 0;
  for (const Port& p : PORTS) n += p.input == input;
  return n;
}

// [any-thread] The `index`th port of one direction, or null.
const Port* port_at(bool input, std::uint32_t index) {
  for (const Port& p : PORTS)
    if (p.input == input && index-- == 0) return &p;
  return nullptr;
}

uint32_t CLAP_ABI ports_count(const clap_plugin_t*, bool is_input) { return port_count(is_input); }

bool CLAP_ABI ports_get(const clap_plugin_t* p, uint32_t index, bool is_input, clap_audio_port_info_t* info) {
  const Port* port = port_at(is_input, index);
  if (!info || !port) return false;
  const PortLayout& l = clap_plugin_object(p).instance.layout();
  std::memset(info, 0, sizeof *info);
  info->id = port->id;
  std::snprintf(info->name, sizeof info->name, "%s", port->name);
  info->flags = port->flags;
  info->channel_count = l.channels;
  info->port_type = l.port_type;
  info->in_place_pair = port->in_place_pair;
  return true;
}

uint32_t CLAP_ABI config_count(const clap_plugin_t*) { return static_cast<uint32_t>(std::size(PORT_LAYOUTS)); }

bool CLAP_ABI config_get(const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config) {
  if (index >= std::size(PORT_LAYOUTS) || !config) return false;
  const PortLayout& l = PORT_LAYOUTS[index];
  std::memset(config, 0, sizeof *config);
  config->id = l.id;
  std::snprintf(config->name, sizeof config->name, "%s", l.name);
  config->input_port_count = port_count(true);
  config->output_port_count = port_count(false);
  config->has_main_input = true;
  config->main_input_channel_count = l.channels;
  config->main_input_port_type = l.port_type;
  config->has_main_output = true;
  config->main_output_channel_count = l.channels;
  config->main_output_port_type = l.port_type;
  return true;
}

// CLAP allows a layout change only while deactivated; the instance refuses one while active.
bool CLAP_ABI config_select(const clap_plugin_t* p, clap_id id) {
  return clap_plugin_object(p).instance.select_layout(id);
}

}  // namespace

const clap_plugin_audio_ports_t AUDIO_PORTS_EXTENSION = {ports_count, ports_get};
const clap_plugin_audio_ports_config_t AUDIO_PORTS_CONFIG_EXTENSION = {config_count, config_get, config_select};

}  // namespace tessel
