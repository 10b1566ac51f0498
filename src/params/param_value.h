// One parameter's value as every thread sees it: the host's plain value and its modulation.
#pragma once

#include <atomic>
#include <cmath>

#include "core/param_table.h"

namespace tessel {

// One parameter: the value the host set and the host's modulation offset on the normalized scale.
class ParamValue {
 public:
  explicit ParamValue(const ParamDef& pdef) : def_(&pdef), plain_(pdef.def) {}
  // [any-thread] The value without modulation, clamped on the way in.
  double plain() const { return plain_.load(std::memory_order_relaxed); }
  void set_plain(double v) { plain_.store(clamp_plain(*def_, v), std::memory_order_relaxed); }
  // [any-thread] Host modulation moves only the modulated value.
  void set_modulation(double normalized_offset) {
    mod_.store(std::isfinite(normalized_offset) ? normalized_offset : 0.0, std::memory_order_relaxed);
  }
  double modulation() const { return mod_.load(std::memory_order_relaxed); }
  double modulated_plain() const {
    const double m = modulation();
    if (m == 0.0) return plain();
    return from_normalized(*def_, to_normalized(*def_, plain()) + m);
  }
  const ParamDef& def() const { return *def_; }

 private:
  const ParamDef* def_;
  std::atomic<double> plain_;
  std::atomic<double> mod_{0.0};
};

}  // namespace tessel
