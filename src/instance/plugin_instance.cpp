#include "instance/plugin_instance.h"

#include <iterator>
#include <system_error>
#include <utility>

namespace tessel {

namespace {

// The held alignment and its generation; the default alignment when the slot's lock cannot be
// taken.
AlignmentSlot::Held read_held_fit(const AlignmentSlot& slot) {
  try {
    return slot.read_held();
  } catch (const std::system_error&) {
    return {Fit{}, slot.generation()};
  }
}

}  // namespace

PluginInstance::PluginInstance() = default;
PluginInstance::~PluginInstance() { deactivate(); }

bool PluginInstance::initialize(float fs) {
  // The slow work (allocations, the join, the thread start) happens before the plug-in lock is
  // taken; the lock only guards the swap, so a process call never waits for it.
  auto built = Engine::build(fs, layout().channels);
  if (!built.engine) return false;
  // The first settings go to the new worker through the new engine's settings queue.
  if (built.engine->apply_settings(params_->settings()) != nullptr) return false;
  // The earlier worker ends before the held alignment is read, so nothing it finishes can differ
  // from the alignment the new engine plays.
  stop_running_worker();
  // What the earlier worker left for the editor describes its measurement and its fit, which may
  // no longer be the alignment in use (a state load): the editor hears from the new worker only.
  while (auto stale = report_queue_->claim()) report_queue_->release(stale);
  built.engine->analysis_channels()->offline.store(offline_, std::memory_order_release);
  const AlignmentSlot::Held held = read_held_fit(*alignment_);
  const Fit fit = sanitise(held.fit, fs);
  built.engine->install_fit(fit);
  auto worker = start_worker(fs, fit, held.generation, built.engine->analysis_channels(), alignment_, report_queue_);
  if (!worker) return false;
  std::unique_ptr<Engine> previous = std::move(built.engine);
  {
    std::lock_guard guard(lock_);
    engine_.swap(previous);
    meter_.interval = static_cast<std::uint64_t>(fs / 30.0f);
  }
  has_engine_.store(true, std::memory_order_release);
  worker_ = std::move(worker);
  last_fs_ = fs;
  active_ = true;
  return true;  // the previous engine is dropped here, outside the lock
}

void PluginInstance::reset() {
  std::lock_guard guard(lock_);
  if (engine_) engine_->reset();
  meter_.counter = 0;
}

void PluginInstance::deactivate() {
  stop_running_worker();
  active_ = false;
}

void PluginInstance::stop_running_worker() {
  std::optional<WorkerHandle> worker;
  {
    std::lock_guard guard(lock_);
    worker.swap(worker_);
  }
  // Joined outside the plug-in lock, so a careless host's process call never waits for an
  // analysis to finish.
  if (worker) stop_worker(*worker);
}

void PluginInstance::process(const AudioBuffers& io) {
  std::lock_guard guard(lock_);
  if (!engine_) return;
  engine_->process(params_->settings(), io, meter_, *meter_queue_);
}

bool PluginInstance::reinitialize_after_load() {
  if (!active_) return true;
  if (!initialize(last_fs_)) return false;
  reset();
  return true;
}

void PluginInstance::set_render_offline(bool offline) {
  offline_ = offline;
  // The engine is swapped on this thread only, so reading it here needs no lock; a process call
  // running meanwhile sees the new mode from its next call, and one waiting for the worker in
  // offline mode stops waiting.
  if (engine_) engine_->analysis_channels()->offline.store(offline, std::memory_order_release);
}

bool PluginInstance::select_layout(std::uint32_t id) {
  if (active_ || id >= std::size(PORT_LAYOUTS)) return false;
  layout_ = id;
  return true;
}

}  // namespace tessel
