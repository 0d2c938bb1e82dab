/*
 * Takes a pool of two nodes past its initial count, then checks that nodes are distinct, 16-byte
 * aligned and reused after release.
 */
#include "Runtime/Foundation/Concurrency/AtomicNodePool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

TEST(AtomicNodePool, HandsOutItsNodesThenAllocatesMoreAndReusesReleasedOnes) {
  AtomicNodePool pool;
  pool.Init(2, kMemMessageLoop);
  ASSERT_TRUE(pool.IsInitialized());
  AtomicNode* a = pool.Acquire();
  AtomicNode* b = pool.Acquire();
  AtomicNode* c = pool.Acquire();  // beyond the initial count
  const std::set<AtomicNode*> distinct = {a, b, c};
  EXPECT_EQ(distinct.size(), 3u);
  for (AtomicNode* node : distinct) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 16, 0u);
  }
  // With a and c still held, the next Acquire must return b itself.
  pool.Release(b);
  EXPECT_EQ(pool.Acquire(), b);
  pool.Release(a);
  // Not a double release: b was acquired again above.
  pool.Release(b);
  pool.Release(c);
  pool.Destroy();  // frees all three (leak checker in ASan builds)
  EXPECT_FALSE(pool.IsInitialized());
}

}  // namespace
