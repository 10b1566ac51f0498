// "clap.params": the table the host reads, and the events that cross in both directions.
#include "clap/clap_params.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "clap/clap_plugin_object.h"
#include "clap/host_call_guard.h"

namespace tessel {

void apply_event(PluginParams& params, const clap_event_header_t* ev) {
  // Event type numbers have meaning only within their space, so the space is tested before the
  // type.
  if (!ev || ev->space_id != CLAP_CORE_EVENT_SPACE_ID) return;
  // The size test comes before the cast: an event shorter than the struct would be read past its
  // end.
  if (ev->type == CLAP_EVENT_PARAM_VALUE && ev->size >= sizeof(clap_event_param_value_t)) {
    const auto* pv = reinterpret_cast<const clap_event_param_value_t*>(ev);
    const auto index = param_index_of(pv->param_id);
    // The index is an optional, so this rejects an unknown id and still accepts parameter 0.
    if (!index || std::isnan(pv->value)) return;
    params[*index].set_plain(from_host(PARAM_DEFS[*index], pv->value));
  } else if (ev->type == CLAP_EVENT_PARAM_MOD && ev->size >= sizeof(clap_event_param_mod_t)) {
    const auto* pm = reinterpret_cast<const clap_event_param_mod_t*>(ev);
    const auto index = param_index_of(pm->param_id);
    if (!index || std::isnan(pm->amount)) return;
    // The host's range starts at 0, so dividing by its maximum turns the amount into a signed
    // fraction of that range: with a maximum of 4, an amount of -1 becomes -0.25.
    params[*index].set_modulation(pm->amount / PARAM_DEFS[*index].host_max());
  }
}

void apply_all_events(PluginParams& params, const clap_input_events_t* in) {
  if (!in || !in->size || !in->get) return;
  const std::uint32_t n = in->size(in);
  for (std::uint32_t i = 0; i < n; ++i) apply_event(params, in->get(in, i));
}

void send_editor_events(ParamEventQueue& events, const clap_output_events_t* out, PluginParams& params) {
  // Returning before the first pop keeps the gestures queued for a later call that does bring an
  // output list.
  if (!out || !out->try_push) return;
  ParamEvent e;
  while (events.pop(e)) {
    if (e.param >= PARAM_COUNT) continue;
    const ParamDef& pdef = PARAM_DEFS[e.param];
    if (e.kind == ParamEvent::Kind::Value) {
      clap_event_param_value_t ev{};
      // Time 0 places the event at the start of the block.
      ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_IS_LIVE};
      ev.param_id = pdef.clap_id();
      ev.cookie = nullptr;
      // In CLAP, -1 is the wildcard: the value is for the whole parameter, not for one note, port,
      // channel or key.
      ev.note_id = -1;
      ev.port_index = -1;
      ev.channel = -1;
      ev.key = -1;
      ev.value = to_host(pdef, e.plain);
      // The parameter changes only if the host took the event, so the host and the plug-in do not
      // come to hold different values.
      if (out->try_push(out, &ev.header)) params[e.param].set_plain(e.plain);
    } else {
      clap_event_param_gesture_t ev{};
      const std::uint16_t type =
          e.kind == ParamEvent::Kind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
      ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, type, CLAP_EVENT_IS_LIVE};
      ev.param_id = pdef.clap_id();
      // The result is not needed here, as a gesture mark changes no parameter value.
      out->try_push(out, &ev.header);
    }
  }
}

namespace {

uint32_t CLAP_ABI params_count(const clap_plugin_t*) { return PARAM_COUNT; }

bool CLAP_ABI params_get_info(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
  if (index >= PARAM_COUNT || !info) return false;
  const ParamDef& pdef = PARAM_DEFS[index];
  // Zeroing first gives every field not set below a defined value.
  std::memset(info, 0, sizeof *info);
  info->id = pdef.clap_id();
  info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
  if (pdef.stepped()) info->flags |= CLAP_PARAM_IS_STEPPED;
  if (pdef.bypass) info->flags |= CLAP_PARAM_IS_BYPASS;
  info->cookie = nullptr;
  std::snprintf(info->name, sizeof info->name, "%s", pdef.name);
  info->module[0] = '\0';
  info->min_value = 0.0;
  // Hosts see each parameter as 0 to host_max; to_host and from_host convert between that range
  // and the plain values kept inside.
  info->max_value = pdef.host_max();
  info->default_value = to_host(pdef, pdef.def);
  return true;
}

bool CLAP_ABI params_get_value(const clap_plugin_t* p, clap_id id, double* value) {
  const auto index = param_index_of(id);
  if (!index || !value) return false;
  *value = to_host(PARAM_DEFS[*index], (*clap_plugin_object(p).instance.params())[*index].plain());
  return true;
}

bool CLAP_ABI params_value_to_text(const clap_plugin_t*, clap_id id, double value, char* display, uint32_t size) {
  const auto index = param_index_of(id);
  if (!index || !display || size == 0 || std::isnan(value)) return false;
  const ParamDef& pdef = PARAM_DEFS[*index];
  return guard_host_call(false, [&] {
    // snprintf cuts long text to fit and still terminates it, so a size of 1 yields an empty
    // string and the call returns true. Building the string may allocate, hence the guard.
    std::snprintf(display, size, "%s", param_text(pdef, from_host(pdef, value)).c_str());
    return true;
  });
}

bool CLAP_ABI params_text_to_value(const clap_plugin_t*, clap_id id, const char* display, double* value) {
  const auto index = param_index_of(id);
  if (!index || !display || !value) return false;
  const ParamDef& pdef = PARAM_DEFS[*index];
  // An exception and unparsable text both end as an empty optional, so either one returns false
  // and leaves the host's value untouched.
  const auto plain = guard_host_call(std::optional<double>{}, [&] { return parse_param_text(pdef, display); });
  if (!plain) return false;
  *value = to_host(pdef, *plain);
  return true;
}

void CLAP_ABI params_flush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
  guard_host_call([&] {
    ClapPlugin& s = clap_plugin_object(p);
    // The host's events go first, so when both sides set the same parameter, the editor's value
    // stands once the host accepts it. process does this the other way round, and there the host's
    // value stands.
    apply_all_events(*s.instance.params(), in);
    send_editor_events(s.editor_events, out, *s.instance.params());
  });
}

}  // namespace

// Filled by position, so the order must match the struct in the CLAP header.
const clap_plugin_params_t PARAMS_EXTENSION = {params_count,         params_get_info,      params_get_value,
                                               params_value_to_text, params_text_to_value, params_flush};

}  // namespace tessel
