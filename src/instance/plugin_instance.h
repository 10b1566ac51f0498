// One plug-in instance as the host sees it, free of CLAP types: the parameters, the editor's
// state, the held alignment, the engine, the analysis worker, the queues the editor reads, the port
// layout and the lifecycle. The CLAP
// adapter (clap_plugin.cpp) only translates calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "core/analysis_channels.h"
#include "core/engine.h"
#include "core/meter_snapshot.h"
#include "instance/analysis_thread.h"
#include "params/plugin_params.h"
#include "shared/alignment_slot.h"
#include "shared/editor_state.h"

namespace tessel {

// The two port configurations; entry 0 is in force until the host selects another.
struct PortLayout {
  std::uint32_t id;
  const char* name;
  std::uint32_t channels;  // main input, main output and sidechain alike
  const char* port_type;
};
inline constexpr PortLayout PORT_LAYOUTS[2] = {{0, "Stereo with sidechain", 2, "stereo"},
                                               {1, "Mono with sidechain", 1, "mono"}};

class PluginInstance {
 public:
  PluginInstance();
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // [main-thread] Builds a fresh engine for the current layout at fs, sends it the parameters'
  // settings, stops any running worker (dropping the reports it left), installs the held alignment,
  // starts a new worker from it and sets the meter interval. All of that happens outside the plug-in lock, which guards
  // only the swap of the engines. False when the rate, the channel count or the settings are refused or the thread
  // cannot start; then the previous engine stays (an earlier worker may already be stopped).
  bool initialize(float fs);
  // [audio-thread] on start_processing and the host's reset; [main-thread] after a state load
  // (reinitialize_after_load). Takes the plug-in lock, so the two never overlap.
  void reset();
  // [main-thread] Stops the worker; the engine stays until the next initialize.
  void deactivate();
  // [audio-thread] One piece of a host block; buffers are left alone while there is no engine.
  // Takes only the plug-in lock; never allocates, never waits for the worker.
  void process(const AudioBuffers& io);
  // [main-thread] After a state load while active: initialize again with the current layout and
  // the sample rate of the activation, then reset, so the restored alignment is heard from the next
  // block and the analysis starts from it. Not active (never activated, or deactivated since):
  // nothing to do, the next activation reads the restored values, and no analysis thread runs
  // before it. False when that initialize fails.
  bool reinitialize_after_load();

  // [main-thread] The host's render mode (clap.render). Offline, process waits for the analysis
  // instead of racing it: no block is dropped and every fit is heard from the sample where an
  // unhurried worker delivers it in real time, so a bounce is the same bits every time and equals
  // what an idle machine plays. Kept across activations; real time until the host says otherwise.
  void set_render_offline(bool offline);
  bool render_offline() const { return offline_; }

  // [main-thread] One of PORT_LAYOUTS; refused while active (between a successful initialize and
  // deactivate), as CLAP allows a layout change only then.
  bool select_layout(std::uint32_t id);
  const PortLayout& layout() const { return PORT_LAYOUTS[layout_]; }

  // [any-thread] The shared records: the parameters (host glue, audio thread, editor), the
  // editor's size (editor, state), the held alignment (worker, initialize, state).
  const std::shared_ptr<PluginParams>& params() const { return params_; }
  const std::shared_ptr<EditorState>& editor_state() const { return editor_state_; }
  const std::shared_ptr<AlignmentSlot>& alignment() const { return alignment_; }
  // [any-thread] Snapshots for the editor (audio thread to editor) and reports (worker to editor).
  const std::shared_ptr<MeterQueue>& meter_queue() const { return meter_queue_; }
  const std::shared_ptr<ReportQueue>& report_queue() const { return report_queue_; }
  // [main-thread] Sample rate of the last successful initialize (0 before any).
  float last_sample_rate() const { return last_fs_; }
  // [any-thread]
  bool has_engine() const { return has_engine_.load(std::memory_order_acquire); }
  // [main-thread, while not processing] For tests and offline tools.
  Engine* engine() { return engine_.get(); }
  bool worker_running() const { return worker_.has_value(); }
  std::uint64_t meter_interval() const { return meter_.interval; }

 private:
  // [main-thread] Stops and joins the worker, if one runs, outside the plug-in lock.
  void stop_running_worker();

  std::shared_ptr<PluginParams> params_ = std::make_shared<PluginParams>();
  std::shared_ptr<EditorState> editor_state_ = std::make_shared<EditorState>();
  std::shared_ptr<AlignmentSlot> alignment_ = std::make_shared<AlignmentSlot>();
  std::shared_ptr<MeterQueue> meter_queue_ = std::make_shared<MeterQueue>(METER_QUEUE_CAPACITY);
  std::shared_ptr<ReportQueue> report_queue_ = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  // The plug-in lock: initialize's swap of the engines, reset, deactivate's hand-over of the worker
  // and every process call.
  std::mutex lock_;
  std::unique_ptr<Engine> engine_;
  std::atomic<bool> has_engine_{false};
  std::optional<WorkerHandle> worker_;  // main thread only
  MeterState meter_;
  std::uint32_t layout_ = 0;
  float last_fs_ = 0.0f;
  bool active_ = false;   // between a successful initialize and deactivate
  bool offline_ = false;  // the host's render mode
};

}  // namespace tessel
