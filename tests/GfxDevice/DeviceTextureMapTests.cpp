/*
 * Checks the texture map's bucket counts, its reserved keys and its behaviour under long use. The
 * first test pins the exact sizes at which the table grows and shrinks, the second covers
 * replacing, refusing and erasing, and the last compares a long random run with std::map.
 */
#include "Runtime/GfxDevice/DeviceTextureMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Makes a distinct pointer for each number, which is compared and never dereferenced. Adding 8
// keeps 0 from giving null, which Find returns for a missing key.
void* Value(uint32_t i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(i) * 8 + 8); }

// A seventeenth entry passes half of 32 buckets and doubles them. A fifth of 64 is 12.8, so 13
// entries keep the table and 12 halve it.
TEST(DeviceTextureMap, GrowsAboveHalfAndShrinksBelowAFifth) {
  DeviceTextureMap map;
  EXPECT_EQ(map.BucketCount(), 32u);
  for (TextureID id = 1; id <= 16; ++id) ASSERT_TRUE(map.Set(id, Value(id)));
  EXPECT_EQ(map.BucketCount(), 32u);  // exactly half
  map.Set(17, Value(17));
  EXPECT_EQ(map.BucketCount(), 64u);
  for (TextureID id = 1; id <= 17; ++id) EXPECT_EQ(map.Find(id), Value(id));
  for (TextureID id = 1; id <= 4; ++id) map.Erase(id);
  EXPECT_EQ(map.BucketCount(), 64u);  // 13 of 64 is not below a fifth
  map.Erase(5);
  EXPECT_EQ(map.BucketCount(), 32u);  // 12 of 64 is
  map.Erase(6);
  map.Erase(7);
  EXPECT_GE(map.BucketCount(), DeviceTextureMap::kMinBuckets);
  for (TextureID id = 8; id <= 17; ++id) EXPECT_EQ(map.Find(id), Value(id));
  // Even an empty table stays at 32 buckets, although no entries is below a fifth.
  for (TextureID id = 8; id <= 17; ++id) map.Erase(id);
  EXPECT_EQ(map.BucketCount(), 32u);
  EXPECT_EQ(map.Size(), 0u);
}

TEST(DeviceTextureMap, ReplacesRefusesReservedKeysAndForgetsErased) {
  DeviceTextureMap map;
  EXPECT_TRUE(map.Set(5, Value(1)));
  EXPECT_TRUE(map.Set(5, Value(2)));
  EXPECT_EQ(map.Find(5), Value(2));
  EXPECT_EQ(map.Size(), 1u);
  // The two reserved keys are refused by Set and never found, so no entry can be stored under
  // them.
  EXPECT_FALSE(map.Set(DeviceTextureMap::kEmptyKey, Value(1)));
  EXPECT_FALSE(map.Set(DeviceTextureMap::kDeletedKey, Value(1)));
  EXPECT_EQ(map.Find(DeviceTextureMap::kEmptyKey), nullptr);
  EXPECT_EQ(map.Find(DeviceTextureMap::kDeletedKey), nullptr);
  EXPECT_TRUE(map.Erase(5));
  EXPECT_FALSE(map.Erase(5));
  EXPECT_EQ(map.Find(5), nullptr);
}

// Against std::map over a long run of random inserts and erases: deleted buckets are reused and the
// table never fills up.
TEST(DeviceTextureMap, KeepsWorkingAfterManyInsertsAndErases) {
  DeviceTextureMap map;
  std::map<TextureID, void*> reference;
  // The fixed seed makes each run repeat the same steps. About one step in three erases, and each
  // of the 3000 identifiers comes up some 67 times.
  std::mt19937 random(11);
  for (int step = 0; step < 200000; ++step) {
    const TextureID id = 1 + random() % 3000;
    if (random() % 3 == 0) {
      // Erase must report whether the key was present, just as the reference does.
      EXPECT_EQ(map.Erase(id), reference.erase(id) == 1);
    } else {
      map.Set(id, Value(step));
      reference[id] = Value(step);
    }
    if (step % 997 == 0) {
      ASSERT_EQ(map.Size(), reference.size());
      ASSERT_LE(map.Size() * 2, map.BucketCount());
    }
  }
  for (TextureID id = 1; id <= 3000; ++id) {
    auto found = reference.find(id);
    ASSERT_EQ(map.Find(id), found == reference.end() ? nullptr : found->second) << id;
  }
}

}  // namespace
