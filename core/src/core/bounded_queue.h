// A bounded lock-free queue for any number of producers and consumers, used for every message
// between the audio thread, the worker and the editor.
//
// Each cell carries a sequence number that tells whether it is free for the push at position p
// (2p) or holds the element for the pop at position p (2p + 1), as in the classic bounded MPMC
// ring; the doubled numbering keeps the two states apart even with a single cell.
// All memory is taken at construction; push, force_push and pop never allocate, never block and
// never call into the system, so the audio thread may use them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

namespace tessel {

template <class T>
class BoundedQueue {
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "queue positions must be lock-free atomics");
  struct Cell;

 public:
  // [main-thread] capacity >= 1; the only allocation the queue ever makes.
  explicit BoundedQueue(std::size_t capacity) : capacity_(capacity ? capacity : 1), cells_(new Cell[capacity_]) {
    for (std::size_t i = 0; i < capacity_; ++i) cells_[i].sequence.store(free_for(i), std::memory_order_relaxed);
  }
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  std::size_t capacity() const { return capacity_; }

  // [any-thread] Appends a copy of value; false when the queue is full, and value stays with the
  // caller. Never allocates, never blocks.
  bool push(const T& value) {
    std::uint64_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos % capacity_];
      const std::uint64_t seq = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::int64_t>(seq - free_for(pos));
      if (diff == 0) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          cell.value = value;
          cell.sequence.store(full_for(pos), std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;  // the cell still holds the element a full lap behind
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // A pop in two halves, for a consumer that reads the element where it lies. Between claim and
  // release the element is out of the queue's order but its cell is not yet free for producers:
  // what the queue looks like to other threads while a consumer is paused inside pop.
  class Claim {
   public:
    explicit operator bool() const { return cell_ != nullptr; }
    const T& value() const { return cell_->value; }

   private:
    friend class BoundedQueue;
    Cell* cell_ = nullptr;
    std::uint64_t pos_ = 0;
  };

  // [any-thread] Claims the oldest element; an empty claim when the queue is empty. Never
  // allocates, never blocks.
  Claim claim() {
    std::uint64_t pos = head_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos % capacity_];
      const std::uint64_t seq = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::int64_t>(seq - full_for(pos));
      if (diff == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          Claim claimed;
          claimed.cell_ = &cell;
          claimed.pos_ = pos;
          return claimed;
        }
      } else if (diff < 0) {
        return {};
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
  }

  // [any-thread] Frees the claimed element's cell for producers; the claim is empty afterwards.
  // Never allocates, never blocks.
  void release(Claim& claimed) {
    if (!claimed) return;
    claimed.cell_->sequence.store(free_for(claimed.pos_ + capacity_), std::memory_order_release);
    claimed.cell_ = nullptr;
  }

  // [any-thread] Removes the oldest element into out; false when the queue is empty (out is left
  // alone). Never allocates, never blocks.
  bool pop(T& out) {
    Claim claimed = claim();
    if (!claimed) return false;
    out = claimed.value();
    release(claimed);
    return true;
  }

  // [any-thread] The oldest element, or nothing when the queue is empty.
  std::optional<T> pop() {
    T out;
    if (!pop(out)) return std::nullopt;
    return out;
  }

  struct ForcePush {
    bool stored = false;      // false only in the rare case described below
    std::size_t dropped = 0;  // older elements removed to make room
  };

  // [any-thread] Appends a copy of value, removing and dropping the oldest elements while the
  // queue is full. Tries a bounded number of times instead of spinning: when another thread is
  // paused in the middle of its own push or pop on this queue, a cell can look full to pushes and
  // empty to pops at once, and waiting for that thread is not allowed on the audio thread. Only
  // then, or when other producers refill every freed cell 64 times in a row, is the new element
  // not stored (stored is false); the caller must then treat it as not sent and try again later.
  // Never allocates, never blocks.
  ForcePush force_push(const T& value) {
    ForcePush result;
    for (int attempt = 0; attempt < FORCE_PUSH_ATTEMPTS; ++attempt) {
      if (push(value)) {
        result.stored = true;
        return result;
      }
      T dropped;
      if (pop(dropped)) ++result.dropped;
    }
    return result;
  }

  // [any-thread] Elements queued at this moment; exact only while no one else is using the queue.
  std::size_t size_approx() const {
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    return tail > head ? static_cast<std::size_t>(tail - head) : 0;
  }

 private:
  static constexpr int FORCE_PUSH_ATTEMPTS = 64;
  static constexpr std::uint64_t free_for(std::uint64_t pos) { return 2 * pos; }
  static constexpr std::uint64_t full_for(std::uint64_t pos) { return 2 * pos + 1; }

  // One cache line per cell keeps producers and consumers of neighbouring cells apart.
  struct alignas(64) Cell {
    std::atomic<std::uint64_t> sequence{0};
    T value{};
  };

  const std::size_t capacity_;
  std::unique_ptr<Cell[]> cells_;
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // next position to push
  alignas(64) std::atomic<std::uint64_t> head_{0};  // next position to pop
};

}  // namespace tessel
