// The instance-ID map's probing, reuse of deleted buckets, growth and shrinking, on maps of their own.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/InstanceIDMap.h"

namespace {

size_t HomeBucket(int32_t id, size_t buckets) { return InstanceIDHash()(id) & (buckets - 1); }

// Runtime-style IDs (negative, even) sharing one home bucket that lies away from the table's end, so
// that the probe sequence (home, +1, +3, ...) of the first few colliders does not wrap.
std::vector<int32_t> CollidingIDs(size_t buckets, size_t count) {
  for (int32_t seed = -12;; seed -= 2) {
    const size_t home = HomeBucket(seed, buckets);
    if (home + 8 >= buckets) continue;
    std::vector<int32_t> ids{seed};
    for (int32_t id = seed - 2; ids.size() < count && id > seed - 200000; id -= 2)
      if (HomeBucket(id, buckets) == home) ids.push_back(id);
    if (ids.size() == count) return ids;
  }
}

std::vector<int32_t> KeysInBucketOrder(const InstanceIDMap& map) {
  std::vector<int32_t> keys;
  for (InstanceIDMap::Iterator it = map.Begin(); it != map.End(); ++it) keys.push_back(it->first);
  return keys;
}

Object* Fake(int i) { return reinterpret_cast<Object*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

TEST(InstanceIDMap, TheGlobalMapStartsWithItsFullBucketArray) {
  InstanceIDMap map;
  EXPECT_EQ(map.BucketCount(), InstanceIDMap::kInitialBucketCount);
}

TEST(InstanceIDMap, InsertionReusesTheFirstDeletedBucketOnItsProbePath) {
  InstanceIDMap map(32);
  const std::vector<int32_t> ids = CollidingIDs(32, 3);
  const int32_t a = ids[0], c = ids[1], b = ids[2];
  ASSERT_TRUE(map.Insert(a, Fake(0)));  // home bucket
  ASSERT_TRUE(map.Insert(c, Fake(1)));  // home + 1
  EXPECT_EQ(KeysInBucketOrder(map), (std::vector<int32_t>{a, c}));

  EXPECT_TRUE(map.Erase(a));
  EXPECT_EQ(map.Lookup(c), Fake(1));  // probing passes over the deleted bucket
  EXPECT_EQ(map.Lookup(a), nullptr);
  ASSERT_TRUE(map.Insert(b, Fake(2)));
  // b took a's old bucket instead of the next free one (home + 3), which would put it after c.
  EXPECT_EQ(KeysInBucketOrder(map), (std::vector<int32_t>{b, c}));
  EXPECT_EQ(map.BucketCount(), 32u);
}

TEST(InstanceIDMap, ATakenIDKeepsItsFirstObjectAndEraseChecksTheObject) {
  InstanceIDMap map(32);
  EXPECT_TRUE(map.Insert(-12, Fake(0)));
  EXPECT_FALSE(map.Insert(-12, Fake(1)));
  EXPECT_EQ(map.Lookup(-12), Fake(0));
  EXPECT_FALSE(map.Erase(-12, Fake(1)));
  EXPECT_EQ(map.Lookup(-12), Fake(0));
  EXPECT_TRUE(map.Erase(-12, Fake(0)));
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_FALSE(map.Erase(-12));
}

TEST(InstanceIDMap, GrowsPastHalfLoadAndShrinksAfterErasuresNeverBelow32) {
  InstanceIDMap map(32);
  for (int i = 0; i < 16; ++i) map.Insert(-12 - 2 * i, Fake(i));
  EXPECT_EQ(map.BucketCount(), 32u);  // 16 entries stay within half of 32
  map.Insert(-12 - 2 * 16, Fake(16));
  EXPECT_EQ(map.BucketCount(), 64u);

  for (int i = 17; i < 600; ++i) map.Insert(-12 - 2 * i, Fake(i));
  EXPECT_EQ(map.BucketCount(), 2048u);
  for (int i = 0; i < 600; ++i) map.Erase(-12 - 2 * i);
  EXPECT_EQ(map.BucketCount(), 2048u);  // erasing alone never rebuilds
  map.Insert(5, Fake(0));
  EXPECT_EQ(map.BucketCount(), 32u);
  EXPECT_EQ(map.Size(), 1u);
  EXPECT_EQ(map.Lookup(5), Fake(0));
  EXPECT_EQ(map.Lookup(-12), nullptr);
}

TEST(InstanceIDMap, SentinelKeysAreNeverFound) {
  InstanceIDMap map(32);
  map.Insert(-12, Fake(0));
  EXPECT_EQ(map.Lookup(InstanceIDMap::kEmptyKey), nullptr);
  EXPECT_EQ(map.Lookup(InstanceIDMap::kDeletedKey), nullptr);
  EXPECT_FALSE(map.Erase(InstanceIDMap::kDeletedKey));
}

// The registry's insertion leaves the array a rebuild replaced to be freed after the lock: the old
// array is still allocated until then, the new one already in use, and nothing else is held back.
TEST(InstanceIDMap, ARebuildHandsBackTheReplacedArrayToBeFreedLater) {
  BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSTL);
  constexpr size_t kBucketBytes = sizeof(InstanceIDMap::Table::value_type);
  InstanceIDMap map(32);
  const size_t bytesWithTable = allocator->GetAllocatedMemorySize();
  void* retired = nullptr;
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(map.Insert(-12 - 2 * i, Fake(i), retired));
    ASSERT_EQ(retired, nullptr) << i;  // 16 entries stay within half of 32
  }
  ASSERT_TRUE(map.Insert(-44, Fake(16), retired));
  ASSERT_NE(retired, nullptr);
  EXPECT_EQ(map.BucketCount(), 64u);
  EXPECT_EQ(allocator->GetAllocatedMemorySize(), bytesWithTable + 64 * kBucketBytes);
  InstanceIDMap::FreeRetired(retired);
  EXPECT_EQ(allocator->GetAllocatedMemorySize(), bytesWithTable + (64 - 32) * kBucketBytes);
  for (int i = 0; i <= 16; ++i) EXPECT_EQ(map.Lookup(-12 - 2 * i), Fake(i));

  // The plain insertion frees at once, and an erasure-driven shrink is a rebuild like any other.
  for (int i = 0; i <= 16; ++i) map.Erase(-12 - 2 * i);
  ASSERT_TRUE(map.Insert(-12, Fake(0), retired));
  ASSERT_NE(retired, nullptr);
  EXPECT_EQ(map.BucketCount(), 32u);
  InstanceIDMap::FreeRetired(retired);
  EXPECT_EQ(allocator->GetAllocatedMemorySize(), bytesWithTable);
}

}  // namespace
