#include "plugin_instance.h"

#include <system_error>
#include <utility>

namespace tessel {

namespace {

// The held alignment; the default one when its lock cannot be taken.
Fit read_held_fit(const AlignmentSlot& slot) {
  try {
    return slot.read();
  } catch (const std::system_error&) {
    return Fit{};
  }
}

}  // namespace

PluginInstance::PluginInstance() = default;
PluginInstance::~PluginInstance() { deactivate(); }

bool PluginInstance::initialize(float fs) {
  std::lock_guard guard(lock_);
  auto built = Engine::build(fs, layout().channels);
  if (!built.engine) return false;
  // The first settings go to the new worker through the new engine's settings queue.
  if (built.engine->apply_settings(params_->settings()) != nullptr) return false;
  const Fit fit = sanitise(read_held_fit(params_->alignment), fs);
  built.engine->install_fit(fit);
  if (worker_) {
    stop_worker(*worker_);
    worker_.reset();
  }
  auto worker = start_worker(fs, fit, built.engine->analysis_channels(), params_, report_queue_);
  if (!worker) return false;
  worker_ = std::move(worker);
  meter_.interval = static_cast<std::uint64_t>(fs / 30.0f);
  engine_ = std::move(built.engine);
  has_engine_.store(true, std::memory_order_release);
  last_fs_ = fs;
  return true;
}

void PluginInstance::reset() {
  std::lock_guard guard(lock_);
  if (engine_) engine_->reset();
  meter_.counter = 0;
}

void PluginInstance::deactivate() {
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
  if (last_fs_ <= 0.0f) return true;
  if (!initialize(last_fs_)) return false;
  reset();
  return true;
}

bool PluginInstance::select_layout(std::uint32_t id) {
  if (id >= 2) return false;
  layout_ = id;
  return true;
}

}  // namespace tessel
