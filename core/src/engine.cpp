/*
 * Creates engines for a checked sample rate and channel count, and keeps the accepted settings and
 * the alignment chain that belong to each.
 */
#include "engine.h"

#include <cmath>

namespace tessel {

EngineBuild Engine::build(float fs, std::uint32_t channels) {
  if (!std::isfinite(fs) || fs < 8000.0f || fs > 768000.0f) return {nullptr, "unsupported sample rate"};
  if (channels != 1 && channels != 2) return {nullptr, "unsupported channel count"};
  std::unique_ptr<Engine> e(new Engine(fs, channels));
  // An empty fit gives the chain its coefficients for this rate before any fit is installed.
  e->current_.build(Fit{}, fs);
  return {std::move(e), nullptr};
}

const char* Engine::apply_settings(const Settings& s) {
  if (const char* err = validate(s)) return err;
  settings_ = s;
  return nullptr;
}

void Engine::install_fit(const Fit& fit) { current_.build(fit, fs_); }

void Engine::process(const Settings& s, const AudioBuffers& io) {
  apply_settings(s);
  (void)io;  // the block processor arrives with the engine work; audio passes through for now
}

void Engine::reset() { current_.clear_state(); }

}  // namespace tessel
