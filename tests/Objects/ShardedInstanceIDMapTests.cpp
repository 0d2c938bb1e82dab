// The global map in shards: every entry in the shard its ID's hash names, walks that see each entry once
// whichever shards are empty, batches that grow each shard once, erasure counts per shard.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"

namespace {

constexpr int kShards = ShardedInstanceIDMap::kShardCount;

Object* Fake(int i) { return reinterpret_cast<Object*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

// count runtime-style IDs whose shard is the given one.
std::vector<int32_t> IDsInShard(size_t shard, size_t count, int32_t from = -12) {
  std::vector<int32_t> ids;
  for (int32_t id = from; ids.size() < count; id -= 2)
    if (ShardedInstanceIDMap::ShardIndex(id) == shard) ids.push_back(id);
  return ids;
}

std::vector<int32_t> WalkedKeys(const ShardedInstanceIDMap& map) {
  std::vector<int32_t> keys;
  for (ShardedInstanceIDMap::Iterator it = map.Begin(); it != map.End(); ++it) keys.push_back(it->first);
  return keys;
}

TEST(ShardedInstanceIDMap, ShardsComeFromTheHashsTopBitsAndSpreadRuntimeIDs) {
  // IDs handed out 2 apart land in every shard, none in more than a few times its share.
  std::vector<int> perShard(kShards, 0);
  constexpr int kIDs = 64 * 1024;
  for (int i = 0; i < kIDs; ++i) {
    const size_t shard = ShardedInstanceIDMap::ShardIndex(-12 - 2 * i);
    ASSERT_LT(shard, size_t{kShards});
    ++perShard[shard];
  }
  for (int count : perShard) {
    EXPECT_GT(count, kIDs / kShards / 2);
    EXPECT_LT(count, kIDs / kShards * 2);
  }
  EXPECT_EQ(ShardedInstanceIDMap::ShardIndex(-12), IntegerHash32(static_cast<uint32_t>(-12)) >> (32 - 6));
}

// Which shards hold entries decides where a walk must skip: before the first, between, after the last.
TEST(ShardedInstanceIDMap, AWalkSeesEveryEntryOnceWhicheverShardsAreEmpty) {
  struct Case {
    const char* what;
    std::vector<size_t> shards;  // one entry per listed shard, in walk order
  };
  const Case cases[] = {
      {"empty", {}},
      {"only the first shard", {0}},
      {"only the last shard", {kShards - 1}},
      {"first and last", {0, kShards - 1}},
      {"scattered, two in one shard", {3, 17, 17, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto map = std::make_unique<ShardedInstanceIDMap>();
    std::map<size_t, int> usedInShard;
    std::vector<int32_t> expected;
    for (size_t shard : c.shards) {
      const int32_t id = IDsInShard(shard, size_t(usedInShard[shard] + 1)).back();
      ++usedInShard[shard];
      ASSERT_TRUE(map->Insert(id, Fake(int(expected.size()))));
      expected.push_back(id);
    }
    const std::vector<int32_t> walked = WalkedKeys(*map);
    // Shard after shard; inside a shard the table's bucket order, which the set comparison leaves aside.
    ASSERT_EQ(walked.size(), expected.size());
    EXPECT_EQ(std::multiset<int32_t>(walked.begin(), walked.end()), std::multiset<int32_t>(expected.begin(), expected.end()));
    for (size_t i = 1; i < walked.size(); ++i)
      EXPECT_LE(ShardedInstanceIDMap::ShardIndex(walked[i - 1]), ShardedInstanceIDMap::ShardIndex(walked[i]));
    EXPECT_EQ(map->Size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ShardedInstanceIDMap::Iterator found = map->Find(expected[i]);
      ASSERT_NE(found, map->End());
      EXPECT_EQ(found->first, expected[i]);
      EXPECT_EQ(found->second, Fake(int(i)));
      EXPECT_EQ(map->Lookup(expected[i]), Fake(int(i)));
    }
    EXPECT_EQ(map->Find(-999998), map->End());
    EXPECT_EQ(map->Find(InstanceIDMap::kEmptyKey), map->End());
  }
}

TEST(ShardedInstanceIDMap, StartsWithTheInitialBucketsSpreadOverItsShards) {
  auto map = std::make_unique<ShardedInstanceIDMap>();
  EXPECT_EQ(map->BucketCount(), InstanceIDMap::kInitialBucketCount);
  EXPECT_EQ(map->ShardOf(-12).map.BucketCount(), InstanceIDMap::kInitialBucketCount / kShards);
}

TEST(ShardedInstanceIDMap, AnErasureChangesTheCountOfItsShardOnly) {
  auto map = std::make_unique<ShardedInstanceIDMap>();
  const int32_t erased = IDsInShard(5, 1)[0];
  const int32_t sameShard = IDsInShard(5, 2)[1];
  const int32_t otherShard = IDsInShard(6, 1)[0];
  map->Insert(erased, Fake(0));
  map->Insert(sameShard, Fake(1));
  map->Insert(otherShard, Fake(2));
  const uint32_t before = map->ErasureCount(erased);
  const uint32_t otherBefore = map->ErasureCount(otherShard);
  EXPECT_FALSE(map->Erase(erased, Fake(1)));  // another object's ID: kept
  EXPECT_EQ(map->ErasureCount(erased), before);
  EXPECT_TRUE(map->Erase(erased, Fake(0)));
  EXPECT_NE(map->ErasureCount(erased), before);
  EXPECT_EQ(map->ErasureCount(sameShard), map->ErasureCount(erased));
  EXPECT_EQ(map->ErasureCount(otherShard), otherBefore);
  EXPECT_EQ(map->Lookup(erased), nullptr);
  EXPECT_EQ(map->Lookup(sameShard), Fake(1));
}

// A batch counted by shard grows each shard once to the size its own insertions would have reached; the
// arrays the rebuilds replaced are held until FreeRetired, and then the label holds exactly the arrays
// in use.
TEST(ShardedInstanceIDMap, ABatchGrowsEachShardOnceAsItsInsertionsWould) {
  BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSTL);
  constexpr size_t kBucketBytes = sizeof(InstanceIDMap::Table::value_type);
  auto oneByOne = std::make_unique<ShardedInstanceIDMap>();
  auto reserved = std::make_unique<ShardedInstanceIDMap>();
  // Most shards stay within their buckets; shard 9 takes far more than its share (one by one it grows
  // three times), and shard 10 a little more than fits.
  std::vector<int32_t> ids;
  for (int i = 0; i < 3000; ++i) ids.push_back(-12 - 2 * i);
  for (int32_t id : IDsInShard(9, 5000, -200000)) ids.push_back(id);
  for (int32_t id : IDsInShard(10, 1100, -200000)) ids.push_back(id);
  for (size_t i = 0; i < ids.size(); ++i) oneByOne->Insert(ids[i], Fake(int(i)));

  const size_t bytesBefore = allocator->GetAllocatedMemorySize();
  const size_t bucketsBefore = reserved->BucketCount();
  ShardedInstanceIDMap::Batch batch;
  for (int32_t id : ids) batch.Add(id);
  reserved->Reserve(batch);
  std::vector<size_t> bucketsReserved;
  for (int shard = 0; shard < kShards; ++shard)
    bucketsReserved.push_back(reserved->ShardOf(IDsInShard(size_t(shard), 1)[0]).map.BucketCount());
  for (size_t i = 0; i < ids.size(); ++i) reserved->Insert(ids[i], Fake(int(i)));
  for (int shard = 0; shard < kShards; ++shard) {
    SCOPED_TRACE(shard);
    const int32_t probe = IDsInShard(size_t(shard), 1)[0];
    EXPECT_EQ(reserved->ShardOf(probe).map.BucketCount(), bucketsReserved[size_t(shard)]);  // no rebuild on the way
    EXPECT_EQ(reserved->ShardOf(probe).map.BucketCount(), oneByOne->ShardOf(probe).map.BucketCount());
  }
  EXPECT_GT(reserved->ShardOf(IDsInShard(9, 1)[0]).map.BucketCount(), InstanceIDMap::kInitialBucketCount / kShards);
  EXPECT_EQ(reserved->Size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(reserved->Lookup(ids[i]), Fake(int(i)));

  int retired = 0;
  for (void* array : batch.retired) retired += array != nullptr;
  EXPECT_EQ(retired, 2);  // shards 9 and 10
  ShardedInstanceIDMap::FreeRetired(batch);
  for (void* array : batch.retired) EXPECT_EQ(array, nullptr);
  EXPECT_EQ(allocator->GetAllocatedMemorySize() + bucketsBefore * kBucketBytes,
            bytesBefore + reserved->BucketCount() * kBucketBytes);
}

}  // namespace
