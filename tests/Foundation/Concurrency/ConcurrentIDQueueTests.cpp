#include "Runtime/Foundation/Concurrency/ConcurrentIDQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TEST(ConcurrentIDQueueTest, ValuesComeOutInTheOrderTheyWentIn) {
  ConcurrentIDQueue queue;
  int32_t value = 0;
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_FALSE(queue.TryPop(&value));
  // Negative and extreme values survive the trip through a pointer-sized payload.
  const int32_t values[] = {2, -10000, INT32_MAX, INT32_MIN, 0, 4};
  for (int32_t v : values) queue.Push(v);
  EXPECT_FALSE(queue.IsEmpty());
  for (int32_t v : values) {
    ASSERT_TRUE(queue.TryPop(&value));
    EXPECT_EQ(value, v);
  }
  EXPECT_FALSE(queue.TryPop(&value));
  // Nodes come back for reuse; values pushed later still arrive in order.
  queue.Push(6);
  queue.Push(8);
  ASSERT_TRUE(queue.TryPop(&value));
  EXPECT_EQ(value, 6);
  // One value is left queued: the destructor takes it.
}

// Several producers and consumers at once: every value arrives exactly once, and each producer's values
// in the order it pushed them.
TEST(ConcurrentIDQueueTest, ManyThreadsLoseAndDuplicateNothing) {
  constexpr int kProducers = 3;
  constexpr int kConsumers = 2;
  constexpr int kPerProducer = 20000;
  ConcurrentIDQueue queue;
  std::atomic<int> popped{0};
  std::vector<std::vector<int32_t>> seen(kConsumers);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) queue.Push(p * kPerProducer + i);
    });
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&, c] {
      int32_t value;
      while (popped.load() < kProducers * kPerProducer)
        if (queue.TryPop(&value)) {
          seen[c].push_back(value);
          popped.fetch_add(1);
        }
    });
  for (std::thread& thread : threads) thread.join();

  std::vector<int> count(kProducers * kPerProducer, 0);
  for (const auto& values : seen) {
    std::vector<int32_t> last(kProducers, -1);
    for (int32_t value : values) {
      ASSERT_GE(value, 0);
      ASSERT_LT(value, kProducers * kPerProducer);
      ++count[static_cast<size_t>(value)];
      const int producer = value / kPerProducer;
      EXPECT_GT(value, last[static_cast<size_t>(producer)]);
      last[static_cast<size_t>(producer)] = value;
    }
  }
  for (int n : count) ASSERT_EQ(n, 1);
  EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
