// A small CLAP host for tests: loads Tessel.clap through clap_entry, creates plug-ins, offers host
// extensions and drives process calls with real buffers and events.
#pragma once

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessel::testing {

class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  const clap_plugin_entry_t* entry() const { return entry_; }
  const clap_plugin_factory_t* factory() const;
  std::string error() const { return error_; }

 private:
  void* handle_ = nullptr;
  const clap_plugin_entry_t* entry_ = nullptr;
  std::string error_;
};

// Input events, kept sorted by the caller (CLAP requires time order).
class EventList {
 public:
  EventList();
  void param(std::uint32_t time, clap_id id, double value);
  void mod(std::uint32_t time, clap_id id, double amount);
  void transport(std::uint32_t time);
  const clap_input_events_t* get() const { return &in_; }
  std::size_t size() const { return events_.size(); }

 private:
  static std::uint32_t CLAP_ABI size_cb(const clap_input_events_t* list);
  static const clap_event_header_t* CLAP_ABI get_cb(const clap_input_events_t* list, std::uint32_t index);
  std::vector<std::vector<std::uint8_t>> events_;
  clap_input_events_t in_{};
};

class OutputEvents {
 public:
  OutputEvents();
  const clap_output_events_t* get() const { return &out_; }
  std::vector<std::vector<std::uint8_t>> events;

 private:
  static bool CLAP_ABI push_cb(const clap_output_events_t* list, const clap_event_header_t* event);
  clap_output_events_t out_{};
};

class TestHost {
 public:
  TestHost();
  const clap_host_t* host() const { return &host_; }
  // Host extensions the plug-in may ask for, by id.
  std::map<std::string, const void*> extensions;
  std::map<std::string, int> asked;  // how often each id was asked for
  void* user = nullptr;              // the test's own data, for its extension callbacks

 private:
  static const void* CLAP_ABI get_extension_cb(const clap_host_t* host, const char* id);
  static void CLAP_ABI noop_cb(const clap_host_t*) {}
  clap_host_t host_{};
};

// Audio for one process call: main input/output per channel (processed in place or not), an
// optional sidechain.
struct Block {
  std::vector<std::vector<float>> main_in;
  std::vector<std::vector<float>> main_out;
  std::vector<std::vector<float>> side;  // empty: no sidechain port buffer
  bool in_place = false;
};

struct PluginDeleter {
  void operator()(const clap_plugin_t* p) const { p->destroy(p); }
};
using PluginPtr = std::unique_ptr<const clap_plugin_t, PluginDeleter>;

// A plug-in from the library's factory, already through init; null when the factory refuses id.
PluginPtr make_plugin(const PluginLibrary& library, const TestHost& host, const char* id = "io.quib.keelhouse.tessel");

// Stereo buffers, events and a clap_process_t wired to them, all made up front, so that calling
// process with `proc` allocates nothing on the host's side.
struct PreparedProcess {
  PreparedProcess(std::vector<std::vector<float>> main_in, std::vector<std::vector<float>> sidechain,
                  const EventList& events);
  PreparedProcess(const PreparedProcess&) = delete;
  PreparedProcess& operator=(const PreparedProcess&) = delete;
  std::vector<std::vector<float>> in, out, side;
  float* in_ptr[2]{};
  float* out_ptr[2]{};
  float* side_ptr[2]{};
  clap_audio_buffer_t inputs[2]{};
  clap_audio_buffer_t output{};
  OutputEvents out_events;
  clap_process_t proc{};
};

// Uniform white noise in [-amplitude, amplitude), one vector per channel, repeatable by seed.
std::vector<std::vector<float>> noise(std::size_t channels, std::size_t frames, unsigned seed, float amplitude);

// [audio-thread] Runs plugin->process on the block; returns the status.
clap_process_status run_process(const clap_plugin_t* plugin, Block& block, std::uint32_t frames,
                                const EventList* events = nullptr, OutputEvents* out = nullptr);

}  // namespace tessel::testing
