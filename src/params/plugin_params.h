// The parameter set shared by the instance, the editor and the worker: the nine values, the
// editor's size and the held alignment.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "chain.h"
#include "params/param_table.h"
#include "params/shared_mutex.h"
#include "settings.h"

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

// Width and height packed in one word so they are always read and written whole.
struct EditorSize {
  std::uint32_t width = 1040;
  std::uint32_t height = 650;
  bool operator==(const EditorSize&) const = default;
};

class EditorState {
 public:
  // [any-thread]
  EditorSize size() const { return unpack(size_.load()); }
  void set_size(EditorSize s) { size_.store(pack(s)); }
  // [any-thread] A size asked of the host and not yet confirmed; width 0 when none.
  EditorSize pending_size() const { return unpack(pending_.load()); }
  void set_pending_size(EditorSize s) { pending_.store(pack(s)); }
  bool open() const { return open_.load(); }
  void set_open(bool o) { open_.store(o); }

 private:
  static std::uint64_t pack(EditorSize s) { return (std::uint64_t{s.width} << 32) | s.height; }
  static EditorSize unpack(std::uint64_t v) {
    return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)};
  }
  std::atomic<std::uint64_t> size_{pack(EditorSize{})};
  std::atomic<std::uint64_t> pending_{0};
  std::atomic<bool> open_{false};
};

// The alignment last published by the worker or loaded from a project. Every write from the main
// thread starts a new generation, and a worker publishes only into the generation it was started
// in: once a state load has written the slot, the worker it is about to replace can no longer
// overwrite the restored alignment, whatever it finishes afterwards.
class AlignmentSlot {
 public:
  struct Held {
    Fit fit;
    std::uint64_t generation = 0;
  };
  // [any-thread] Copies under the read lock, so a save never sees a half-written fit.
  Fit read() const { return read_held().fit; }
  // [main-thread] The fit and the generation a worker started from it publishes into.
  Held read_held() const {
    std::shared_lock lock(mutex_);
    return {fit_, generation_.load(std::memory_order_relaxed)};
  }
  // [any-thread] The current generation, readable even when the lock cannot be taken.
  std::uint64_t generation() const { return generation_.load(std::memory_order_relaxed); }
  // [main-thread] Stores fit and starts a new generation: from now on the slot refuses what
  // workers started before publish. Never called from the audio thread.
  void write(const Fit& fit) {
    std::unique_lock lock(mutex_);
    fit_ = fit;
    generation_.fetch_add(1, std::memory_order_relaxed);
  }
  // [worker] Stores fit when no write has come since `generation` was read; false, and nothing
  // stored, when one has (the fit is then no longer the alignment in use).
  bool publish(const Fit& fit, std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    if (generation_.load(std::memory_order_relaxed) != generation) return false;
    fit_ = fit;
    return true;
  }

 private:
  mutable SharedMutex mutex_;
  Fit fit_{};
  std::atomic<std::uint64_t> generation_{0};  // changed only under the write lock
};

class PluginParams {
 public:
  PluginParams();
  ParamValue& operator[](std::size_t i) { return values_[i]; }
  const ParamValue& operator[](std::size_t i) const { return values_[i]; }
  // [any-thread] The modulated plain values as the record the audio path uses.
  Settings settings() const;

  EditorState editor;
  AlignmentSlot alignment;

 private:
  template <std::size_t... I>
  static std::array<ParamValue, PARAM_COUNT> make(std::index_sequence<I...>) {
    return {ParamValue(PARAM_DEFS[I])...};
  }
  std::array<ParamValue, PARAM_COUNT> values_;
};

}  // namespace tessel
