// The parameters as the host sees them: the "clap.params" table, the host's parameter events
// coming in, and the editor's gestures going out.
#pragma once

#include <clap/events.h>
#include <clap/ext/params.h>

#include "clap/param_event_queue.h"
#include "params/plugin_params.h"

namespace tessel {

// [any-thread] The "clap.params" table, made from the parameter table.
extern const clap_plugin_params_t PARAMS_EXTENSION;

// [audio-thread] or [main-thread] (process or flush): one host event; parameter values and
// modulation are applied, everything else is ignored. A NaN value is ignored; anything else is
// clamped into range.
void apply_event(PluginParams& params, const clap_event_header_t* ev);
// [audio-thread] or [main-thread] Every event of `in`, in order.
void apply_all_events(PluginParams& params, const clap_input_events_t* in);

// [audio-thread] or [main-thread] (process or flush, never both at once): hands the editor's queued
// events to the host in order; a value takes effect on the parameter as it is handed over. Never
// allocates or blocks.
void send_editor_events(ParamEventQueue& events, const clap_output_events_t* out, PluginParams& params);

}  // namespace tessel
