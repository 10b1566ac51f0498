/*
 * Loads a CLAP library, creates plug-ins from its factory and drives them with process calls built
 * from vectors of audio and events. Plug-ins hold raw pointers into the library and the host
 * object, so both must outlive them. Callbacks are static functions that recover their C++ object
 * from a context pointer set in its constructor, so event lists and hosts must stay at the address
 * where they were built. run_process wires up a block on each call, while PreparedProcess does it
 * once for repeated use.
 */
#include "test_host.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tessel::testing {

PluginLibrary::PluginLibrary(const std::string& path) {
#if defined(_WIN32)
  HMODULE m = LoadLibraryA(path.c_str());
  if (!m) {
    error_ = "LoadLibrary failed: " + std::to_string(GetLastError());
    return;
  }
  handle_ = m;
  entry_ = reinterpret_cast<const clap_plugin_entry_t*>(GetProcAddress(m, "clap_entry"));
#else
  // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, instead of at a
  // later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    error_ = dlerror();
    return;
  }
  entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
#endif
  if (!entry_)
    error_ = "no clap_entry";
  else if (!entry_->init(path.c_str()))
    error_ = "entry init failed";
}

PluginLibrary::~PluginLibrary() {
  // deinit is code inside the library, so it has to run before the library is unloaded.
  if (entry_) entry_->deinit();
#if defined(_WIN32)
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
#else
  if (handle_) dlclose(handle_);
#endif
}

const clap_plugin_factory_t* PluginLibrary::factory() const {
  return entry_ ? static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID)) : nullptr;
}

EventList::EventList() {
  in_.ctx = this;
  in_.size = size_cb;
  in_.get = get_cb;
}

namespace {

// A parameter event of type E addressed to `id` on every note, port, channel and key.
template <class E>
E param_event(std::uint32_t time, std::uint16_t type, clap_id id) {
  // Zeroing first leaves the cookie null, so the plug-in has to find the parameter by its id.
  E ev{};
  ev.header = {sizeof ev, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  ev.param_id = id;
  ev.note_id = -1;
  ev.port_index = -1;
  ev.channel = -1;
  ev.key = -1;
  return ev;
}

template <class E>
void append(std::vector<std::vector<std::uint8_t>>& events, const E& ev) {
  // The event is kept as raw bytes, so differently sized types share one list. Each has its own
  // buffer, so header pointers already handed out stay valid when the outer vector grows.
  const auto* p = reinterpret_cast<const std::uint8_t*>(&ev);
  events.emplace_back(p, p + sizeof ev);
}

}  // namespace

void EventList::param(std::uint32_t time, clap_id id, double value) {
  auto ev = param_event<clap_event_param_value_t>(time, CLAP_EVENT_PARAM_VALUE, id);
  ev.value = value;
  append(events_, ev);
}

void EventList::mod(std::uint32_t time, clap_id id, double amount) {
  auto ev = param_event<clap_event_param_mod_t>(time, CLAP_EVENT_PARAM_MOD, id);
  ev.amount = amount;
  append(events_, ev);
}

void EventList::transport(std::uint32_t time) {
  clap_event_transport_t ev{};
  ev.header = {sizeof ev, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  append(events_, ev);
}

std::uint32_t EventList::size_cb(const clap_input_events_t* list) {
  return static_cast<std::uint32_t>(static_cast<const EventList*>(list->ctx)->events_.size());
}

const clap_event_header_t* EventList::get_cb(const clap_input_events_t* list, std::uint32_t index) {
  const auto* self = static_cast<const EventList*>(list->ctx);
  if (index >= self->events_.size()) return nullptr;
  return reinterpret_cast<const clap_event_header_t*>(self->events_[index].data());
}

OutputEvents::OutputEvents() {
  out_.ctx = this;
  out_.try_push = push_cb;
}

bool OutputEvents::push_cb(const clap_output_events_t* list, const clap_event_header_t* event) {
  auto* self = static_cast<OutputEvents*>(list->ctx);
  const auto* p = reinterpret_cast<const std::uint8_t*>(event);
  // Copies as many bytes as the header declares, because the plug-in's event need not outlive this
  // call.
  self->events.emplace_back(p, p + event->size);
  return true;
}

TestHost::TestHost() {
  host_.clap_version = CLAP_VERSION_INIT;
  host_.host_data = this;
  host_.name = "tessel-test-host";
  host_.vendor = "Keelhouse";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = get_extension_cb;
  host_.request_restart = noop_cb;
  host_.request_process = noop_cb;
  host_.request_callback = noop_cb;
}

const void* TestHost::get_extension_cb(const clap_host_t* host, const char* id) {
  auto* self = static_cast<TestHost*>(host->host_data);
  // Counted before the lookup, so requests the host turns down show up too.
  self->asked[id]++;
  const auto it = self->extensions.find(id);
  return it == self->extensions.end() ? nullptr : it->second;
}

PluginPtr make_plugin(const PluginLibrary& library, const TestHost& host, const char* id) {
  const clap_plugin_factory_t* f = library.factory();
  const clap_plugin_t* p = f ? f->create_plugin(f, host.host(), id) : nullptr;
  // CLAP requires destroy even after a failed init, and the deleter will not run for the null
  // returned here.
  if (p && !p->init(p)) {
    p->destroy(p);
    p = nullptr;
  }
  return PluginPtr(p);
}

// The output is sized from the member `in`, which is declared before `out` and so already holds
// the moved buffers; main_in is moved from by then. `events` is kept by pointer and must outlive
// this object.
PreparedProcess::PreparedProcess(std::vector<std::vector<float>> main_in, std::vector<std::vector<float>> sidechain,
                                 const EventList& events)
    : in(std::move(main_in)),
      out(in.size(), std::vector<float>(in.empty() ? 0 : in[0].size())),
      side(std::move(sidechain)) {
  for (std::size_t c = 0; c < 2 && c < in.size(); ++c) {
    in_ptr[c] = in[c].data();
    out_ptr[c] = out[c].data();
  }
  for (std::size_t c = 0; c < 2 && c < side.size(); ++c) side_ptr[c] = side[c].data();
  inputs[0].data32 = in_ptr;
  // Clamped to the two pointer slots: three input channels give a count of 2, and the third is not
  // passed on.
  inputs[0].channel_count = static_cast<std::uint32_t>(std::min<std::size_t>(in.size(), 2));
  inputs[1].data32 = side_ptr;
  inputs[1].channel_count = static_cast<std::uint32_t>(std::min<std::size_t>(side.size(), 2));
  output.data32 = out_ptr;
  output.channel_count = inputs[0].channel_count;
  out_events.events.reserve(256);
  proc.steady_time = -1;
  proc.frames_count = in.empty() ? 0 : static_cast<std::uint32_t>(in[0].size());
  proc.audio_inputs = inputs;
  proc.audio_inputs_count = 2;
  proc.audio_outputs = &output;
  proc.audio_outputs_count = 1;
  proc.in_events = events.get();
  proc.out_events = out_events.get();
}

// One generator fills the channels in turn, so they differ from each other, and changing `frames`
// changes the samples of every channel after the first.
std::vector<std::vector<float>> noise(std::size_t channels, std::size_t frames, unsigned seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
  for (auto& ch : out)
    for (auto& x : ch) x = d(rng);
  return out;
}

clap_process_status run_process(const clap_plugin_t* plugin, Block& b, std::uint32_t frames, const EventList* events,
                                OutputEvents* out) {
  const std::size_t n = b.main_in.size();
  // In place, the input is copied to main_out first, so main_in keeps its samples for comparison.
  // Otherwise main_out is reused when it fits: with two channels of 480 frames, the first call
  // allocates and later calls of up to 480 frames write over the same buffers. Each main_in
  // channel must hold at least `frames` samples.
  if (b.in_place)
    b.main_out = b.main_in;
  else if (b.main_out.size() != n || (n && b.main_out[0].size() < frames))
    b.main_out.assign(n, std::vector<float>(frames, 0.0f));
  std::vector<float*> in_ptr(n), out_ptr(n), side_ptr(b.side.size());
  for (std::size_t c = 0; c < n; ++c) {
    in_ptr[c] = b.in_place ? b.main_out[c].data() : b.main_in[c].data();
    out_ptr[c] = b.main_out[c].data();
  }
  for (std::size_t c = 0; c < b.side.size(); ++c) side_ptr[c] = b.side[c].data();
  clap_audio_buffer_t inputs[2]{};
  inputs[0].data32 = in_ptr.data();
  inputs[0].channel_count = static_cast<std::uint32_t>(n);
  // The second port is passed even without a sidechain, then with a null pointer and zero
  // channels.
  inputs[1].data32 = side_ptr.empty() ? nullptr : side_ptr.data();
  inputs[1].channel_count = static_cast<std::uint32_t>(side_ptr.size());
  clap_audio_buffer_t output{};
  output.data32 = out_ptr.data();
  output.channel_count = static_cast<std::uint32_t>(n);
  // Stand in when the caller passes no lists, so the plug-in gets valid event pointers either way.
  EventList empty;
  OutputEvents sink;
  clap_process_t proc{};
  proc.steady_time = -1;
  proc.frames_count = frames;
  proc.audio_inputs = inputs;
  proc.audio_inputs_count = 2;
  proc.audio_outputs = &output;
  proc.audio_outputs_count = 1;
  proc.in_events = events ? events->get() : empty.get();
  proc.out_events = out ? out->get() : sink.get();
  return plugin->process(plugin, &proc);
}

}  // namespace tessel::testing
