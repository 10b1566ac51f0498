// The lock-free queue alone, then under contention (run under ThreadSanitizer by linux-tsan).
#include "core/bounded_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/tests/support/alloc_counter.h"

using tessel::BoundedQueue;
using tessel::testing::AllocationCounter;

namespace {

// An element that knows who made it and in which order.
struct Item {
  std::uint32_t producer = 0;
  std::uint32_t seq = 0;
  std::uint64_t check = 0;  // producer and seq again: a torn copy would not match
  bool intact() const { return check == (std::uint64_t{producer} << 32 | seq); }
};
Item item(std::uint32_t producer, std::uint32_t seq) { return {producer, seq, std::uint64_t{producer} << 32 | seq}; }

}  // namespace

TEST(BoundedQueue, FifoPushFullForcePushAndPop) {
  for (std::size_t capacity : {1u, 2u, 4u, 64u}) {
    SCOPED_TRACE(::testing::Message() << "capacity " << capacity);
    BoundedQueue<int> q(capacity);
    AllocationCounter allocations;
    for (int lap = 0; lap < 3; ++lap) {
      int out = -1;
      EXPECT_FALSE(q.pop(out));
      EXPECT_EQ(out, -1);
      for (std::size_t i = 0; i < capacity; ++i) EXPECT_TRUE(q.push(static_cast<int>(i)));
      EXPECT_FALSE(q.push(1000));  // full: refused, nothing replaced
      EXPECT_EQ(q.size_approx(), capacity);
      // Force-pushing two more drops the two oldest (or all there is).
      auto r = q.force_push(1001);
      EXPECT_TRUE(r.stored);
      EXPECT_EQ(r.dropped, 1u);
      r = q.force_push(1002);
      EXPECT_EQ(r.dropped, 1u);
      // Fixed arrays: the counter is watching this thread.
      std::array<int, 70> got{}, expected{};
      std::size_t n_got = 0, n_expected = 0;
      while (q.pop(out)) got[n_got++] = out;
      for (std::size_t i = 2; i < capacity; ++i) expected[n_expected++] = static_cast<int>(i);
      if (capacity >= 2) expected[n_expected++] = 1001;
      expected[n_expected++] = 1002;
      EXPECT_EQ(n_got, n_expected);
      EXPECT_EQ(got, expected);
      EXPECT_EQ(q.force_push(7).dropped, 0u);  // room: nothing dropped
      EXPECT_EQ(q.pop(), 7);
      EXPECT_FALSE(q.pop());
    }
    EXPECT_EQ(allocations.count(), 0u);
  }
}

// A consumer paused inside its pop (a claim not yet released) leaves a cell that looks full to
// pushes and empty to pops: a force-push into a full queue then drops what it can and reports the
// new element as not stored. Once the consumer finishes, a push gets in again.
TEST(BoundedQueue, ForcePushIntoAQueueWhoseConsumerIsPausedMidPop) {
  for (std::size_t capacity : {1u, 4u}) {
    SCOPED_TRACE(::testing::Message() << "capacity " << capacity);
    BoundedQueue<int> q(capacity);
    for (std::size_t i = 0; i < capacity; ++i) ASSERT_TRUE(q.push(static_cast<int>(i)));
    auto paused = q.claim();
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused.value(), 0);
    const auto r = q.force_push(99);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(r.dropped, capacity - 1);
    EXPECT_FALSE(q.pop());
    q.release(paused);
    EXPECT_FALSE(paused);
    EXPECT_TRUE(q.force_push(99).stored);
    EXPECT_EQ(q.pop(), 99);
    EXPECT_FALSE(q.claim());
  }
}

// Producers push (retrying when full), consumers pop: every element arrives exactly once, intact,
// and each consumer sees each producer's elements in order.
TEST(BoundedQueue, ContendedPushAndPopLoseAndDuplicateNothing) {
  constexpr std::uint32_t PRODUCERS = 3, CONSUMERS = 3, PER_PRODUCER = 20000;
  BoundedQueue<Item> q(4);
  std::atomic<std::uint32_t> done_producers{0};
  std::vector<std::vector<Item>> received(CONSUMERS);
  std::vector<std::thread> threads;
  for (std::uint32_t p = 0; p < PRODUCERS; ++p)
    threads.emplace_back([&, p] {
      for (std::uint32_t i = 0; i < PER_PRODUCER; ++i)
        while (!q.push(item(p, i))) std::this_thread::yield();
      done_producers.fetch_add(1);
    });
  for (std::uint32_t c = 0; c < CONSUMERS; ++c)
    threads.emplace_back([&, c] {
      Item it;
      for (;;) {
        if (q.pop(it)) {
          received[c].push_back(it);
        } else if (done_producers.load() == PRODUCERS) {
          while (q.pop(it)) received[c].push_back(it);  // everything pushed is visible by now
          break;
        } else {
          std::this_thread::yield();
        }
      }
    });
  for (auto& t : threads) t.join();

  std::vector<std::vector<bool>> seen(PRODUCERS, std::vector<bool>(PER_PRODUCER, false));
  std::size_t total = 0;
  for (const auto& list : received) {
    std::vector<std::int64_t> last(PRODUCERS, -1);
    for (const Item& it : list) {
      ASSERT_TRUE(it.intact());
      ASSERT_LT(it.producer, PRODUCERS);
      ASSERT_FALSE(seen[it.producer][it.seq]) << "duplicate " << it.producer << "/" << it.seq;
      seen[it.producer][it.seq] = true;
      ASSERT_GT(static_cast<std::int64_t>(it.seq), last[it.producer]) << "out of order";
      last[it.producer] = it.seq;
      ++total;
    }
  }
  EXPECT_EQ(total, std::size_t{PRODUCERS} * PER_PRODUCER);
}

// Force-push racing pop: what the producers force in is popped exactly once, or reported dropped,
// or refused (stored false), or still queued at the end; nothing else is lost or duplicated.
TEST(BoundedQueue, ForcePushRacingPopAccountsForEveryElement) {
  for (std::size_t capacity : {1u, 2u, 4u}) {
    SCOPED_TRACE(::testing::Message() << "capacity " << capacity);
    constexpr std::uint32_t PRODUCERS = 2, CONSUMERS = 2, PER_PRODUCER = 20000;
    BoundedQueue<Item> q(capacity);
    std::atomic<std::uint32_t> done_producers{0};
    std::atomic<std::uint64_t> dropped{0}, refused{0};
    std::vector<std::vector<Item>> received(CONSUMERS);
    std::vector<std::thread> threads;
    for (std::uint32_t p = 0; p < PRODUCERS; ++p)
      threads.emplace_back([&, p] {
        for (std::uint32_t i = 0; i < PER_PRODUCER; ++i) {
          const auto r = q.force_push(item(p, i));
          dropped.fetch_add(r.dropped);
          if (!r.stored) refused.fetch_add(1);
        }
        done_producers.fetch_add(1);
      });
    for (std::uint32_t c = 0; c < CONSUMERS; ++c)
      threads.emplace_back([&, c] {
        Item it;
        while (done_producers.load() < PRODUCERS)
          if (q.pop(it)) received[c].push_back(it);
      });
    for (auto& t : threads) t.join();
    std::vector<Item> left;
    for (Item it; q.pop(it);) left.push_back(it);
    EXPECT_LE(left.size(), capacity);

    std::vector<std::vector<bool>> seen(PRODUCERS, std::vector<bool>(PER_PRODUCER, false));
    std::size_t popped = 0;
    auto take = [&](const Item& it) {
      ASSERT_TRUE(it.intact());
      ASSERT_FALSE(seen[it.producer][it.seq]) << "duplicate " << it.producer << "/" << it.seq;
      seen[it.producer][it.seq] = true;
      ++popped;
    };
    for (const auto& list : received)
      for (const Item& it : list) take(it);
    for (const Item& it : left) take(it);
    EXPECT_EQ(popped + dropped.load() + refused.load(), std::size_t{PRODUCERS} * PER_PRODUCER);
    EXPECT_GT(popped, 0u);
  }
}

// One producer force-pushing into a queue nobody reads keeps exactly the newest elements.
TEST(BoundedQueue, ForcePushKeepsTheNewest) {
  BoundedQueue<Item> q(2);
  std::uint64_t dropped = 0;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    const auto r = q.force_push(item(0, i));
    ASSERT_TRUE(r.stored);
    dropped += r.dropped;
  }
  EXPECT_EQ(dropped, 998u);
  EXPECT_EQ(q.pop()->seq, 998u);
  EXPECT_EQ(q.pop()->seq, 999u);
}
