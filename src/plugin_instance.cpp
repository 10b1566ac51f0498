#include "plugin_instance.h"

namespace tessel {

PluginInstance::PluginInstance() = default;
PluginInstance::~PluginInstance() { deactivate(); }

bool PluginInstance::initialize(float fs) {
  std::lock_guard guard(lock_);
  auto built = Engine::build(fs, layout().channels);
  if (!built.engine) return false;
  if (built.engine->apply_settings(params_->settings()) != nullptr) return false;
  built.engine->install_fit(params_->alignment.read());
  engine_ = std::move(built.engine);
  last_fs_ = fs;
  return true;
}

void PluginInstance::reset() {
  std::lock_guard guard(lock_);
  if (engine_) engine_->reset();
}

void PluginInstance::deactivate() { std::lock_guard guard(lock_); }

void PluginInstance::process(const AudioBuffers& io) {
  std::lock_guard guard(lock_);
  if (!engine_) return;
  engine_->process(params_->settings(), io);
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
