/*
 * Checks the queue's order and capacity on one thread, then hands items between two threads, one
 * pushing and one popping.
 */
#include "sound/performance_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace tam {
namespace {

TEST(SpscQueueTest, KeepsOrderFillsToCapacityAndWrapsAround) {
  SpscQueue<int, 4> queue;
  int item = -1;
  EXPECT_FALSE(queue.Pop(item));
  // Several rounds, so the indices run past the capacity many times.
  int next_in = 0;
  int next_out = 0;
  // The first round pushes 4 and pops 3, each later one pushes 3 and pops 3, so 16 items pass
  // through 4 slots and one is left for the final drain.
  for (int round = 0; round < 5; ++round) {
    while (queue.Push(next_in)) ++next_in;
    EXPECT_EQ(next_in - next_out, 4) << "a full queue holds exactly its capacity";
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(queue.Pop(item));
      EXPECT_EQ(item, next_out++);
    }
  }
  while (queue.Pop(item)) EXPECT_EQ(item, next_out++);
  EXPECT_EQ(next_out, next_in);
  EXPECT_FALSE(queue.Pop(item));
}

TEST(SpscQueueTest, HandsItemsWholeAndInOrderFromAnotherThread) {
  struct Item {
    uint64_t a;
    uint64_t b;  // always ~a: a torn copy would show
  };
  SpscQueue<Item, 64> queue;
  constexpr uint64_t kCount = 200'000;
  std::thread producer([&queue] {
    for (uint64_t i = 0; i < kCount;) {
      // A full queue refuses the item and i stays put, so the same value is tried again and none
      // is skipped.
      if (queue.Push({i, ~i})) ++i;
      else std::this_thread::yield();
    }
  });
  uint64_t expected = 0;
  Item item{};
  while (expected < kCount) {
    if (!queue.Pop(item)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(item.a, expected);
    ASSERT_EQ(item.b, ~expected);
    ++expected;
  }
  producer.join();
  EXPECT_FALSE(queue.Pop(item));
}

}  // namespace
}  // namespace tam
