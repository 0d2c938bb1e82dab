// The instance-ID map's probing, reuse of deleted buckets, growth and shrinking, on maps of their own.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_map>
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

TEST(InstanceIDMap, ErasingFromAnotherStartNeverTakesAnotherEntry) {
  InstanceIDMap map(32);
  const std::vector<int32_t> ids = CollidingIDs(32, 2);
  const int32_t a = ids[0], b = ids[1];
  const uint32_t home = static_cast<uint32_t>(HomeBucket(a, 32));
  ASSERT_TRUE(map.Insert(a, Fake(0)));  // home bucket
  ASSERT_TRUE(map.Insert(b, Fake(1)));  // home + 1
  // Past the run the entry is in: not met, nothing erased.
  EXPECT_FALSE(map.EraseProbingFrom(home + 2, a, Fake(0)));
  // Met, but mapping to another object.
  EXPECT_FALSE(map.EraseProbingFrom(home, b, Fake(0)));
  EXPECT_EQ(map.Size(), 2u);
  EXPECT_EQ(map.Lookup(a), Fake(0));
  EXPECT_EQ(map.Lookup(b), Fake(1));
  // From the home, and from a start on the way to the entry, whatever the start's high bits.
  EXPECT_TRUE(map.EraseProbingFrom(home + 1 + (7u << 26), b, Fake(1)));
  EXPECT_TRUE(map.EraseProbingFrom(InstanceIDMap::Hash(a), a, Fake(0)));
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map.Lookup(a), nullptr);
  EXPECT_EQ(map.Lookup(b), nullptr);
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

// The insertion that must not rebuild refuses, the table untouched, exactly where the plain one would
// rebuild first (growth, and the shrink an erasure left due), and otherwise enters as the plain one.
TEST(InstanceIDMap, TheInsertionWithoutARebuildRefusesWhereARebuildIsDue) {
  InstanceIDMap map(32);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(map.InsertWithoutRebuild(-12 - 2 * i, InstanceIDMap::Hash(-12 - 2 * i), Fake(i)));
  EXPECT_FALSE(map.InsertWithoutRebuild(-12, InstanceIDMap::Hash(-12), Fake(99))) << "a taken ID keeps its object";
  const std::vector<int32_t> full = KeysInBucketOrder(map);
  EXPECT_FALSE(map.InsertWithoutRebuild(-44, InstanceIDMap::Hash(-44), Fake(16))) << "growth was due";
  EXPECT_EQ(map.BucketCount(), 32u);
  EXPECT_EQ(KeysInBucketOrder(map), full);
  EXPECT_EQ(map.Lookup(-44), nullptr);
  ASSERT_TRUE(map.Insert(-44, Fake(16)));
  EXPECT_EQ(map.BucketCount(), 64u);

  for (int i = 0; i <= 16; ++i) map.Erase(-12 - 2 * i);
  EXPECT_FALSE(map.InsertWithoutRebuild(-12, InstanceIDMap::Hash(-12), Fake(0))) << "a shrink was due";
  EXPECT_EQ(map.BucketCount(), 64u);
  EXPECT_EQ(map.Size(), 0u);
  ASSERT_TRUE(map.Insert(-12, Fake(0)));
  EXPECT_EQ(map.BucketCount(), 32u);
  // No shrink is due right after one: the next entry goes in without a rebuild.
  EXPECT_TRUE(map.InsertWithoutRebuild(-14, InstanceIDMap::Hash(-14), Fake(1)));
  EXPECT_EQ(map.Lookup(-12), Fake(0));
  EXPECT_EQ(map.Lookup(-14), Fake(1));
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

// Making room for a batch first ends where inserting the batch one by one ends: the same bucket count
// and entries, whether a shrink was due, deleted buckets were left or the table was fresh; the array a
// rebuild replaced is handed back for freeing after the lock.
TEST(InstanceIDMap, RoomForABatchEndsAsTheInsertionsOneByOne) {
  struct Case {
    const char* what;
    size_t buckets;
    int kept;    // inserted before and kept
    int erased;  // inserted before and erased again
    int batch;
  };
  const Case cases[] = {
      {"fresh small table", 32, 0, 0, 600},
      {"shrink due after erasures", 2048, 0, 600, 600},
      {"full-size table after a whole file went", InstanceIDMap::kInitialBucketCount, 10, 10000, 10000},
      {"deleted buckets without a due shrink", 4096, 1500, 300, 800},
      {"a batch that fits", 4096, 100, 0, 50},
      {"an empty batch", 64, 3, 0, 0},
  };
  BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSTL);
  constexpr size_t kBucketBytes = sizeof(InstanceIDMap::Table::value_type);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstanceIDMap oneByOne(c.buckets);
    InstanceIDMap reserved(c.buckets);
    for (InstanceIDMap* map : {&oneByOne, &reserved}) {
      for (int i = 0; i < c.kept + c.erased; ++i) map->Insert(2 + 2 * i, Fake(i));
      for (int i = 0; i < c.erased; ++i) map->Erase(2 + 2 * (c.kept + i));
    }
    const int first = 2 + 2 * (c.kept + c.erased);
    for (int i = 0; i < c.batch; ++i) oneByOne.Insert(first + 2 * i, Fake(i));
    const size_t before = allocator->GetAllocatedMemorySize();
    const size_t bucketsBefore = reserved.BucketCount();
    void* retired = nullptr;
    reserved.Reserve(static_cast<size_t>(c.batch), retired);
    const size_t bucketsReserved = reserved.BucketCount();
    for (int i = 0; i < c.batch; ++i) reserved.Insert(first + 2 * i, Fake(i));
    EXPECT_EQ(reserved.BucketCount(), bucketsReserved);  // no rebuild on the way
    EXPECT_EQ(reserved.BucketCount(), oneByOne.BucketCount());
    EXPECT_EQ(reserved.Size(), oneByOne.Size());
    for (int i = 0; i < c.kept; ++i) EXPECT_EQ(reserved.Lookup(2 + 2 * i), Fake(i));
    for (int i = 0; i < c.erased; ++i) EXPECT_EQ(reserved.Lookup(2 + 2 * (c.kept + i)), nullptr);
    for (int i = 0; i < c.batch; ++i) EXPECT_EQ(reserved.Lookup(first + 2 * i), Fake(i));
    // A shrink and regrowth may end at the size it started from.
    if (bucketsReserved != bucketsBefore) {
      EXPECT_NE(retired, nullptr);
    }
    InstanceIDMap::FreeRetired(retired);
    EXPECT_EQ(allocator->GetAllocatedMemorySize() + bucketsBefore * kBucketBytes,
              before + reserved.BucketCount() * kBucketBytes);
  }
}

// Objects made and destroyed again (the commonest churn of the registry) leave the table as they found
// it: no deleted buckets pile up, so however long the churn goes on the table is never rebuilt.
TEST(InstanceIDMap, ObjectsMadeAndDestroyedAgainNeverRebuildTheTable) {
  InstanceIDMap map(1024);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(map.Insert(2 + 2 * i, Fake(i)));
  int32_t next = -12;
  for (int round = 0; round < 50000; ++round) {
    void* retired = nullptr;
    ASSERT_TRUE(map.Insert(next, Fake(round), retired));
    ASSERT_EQ(retired, nullptr) << "rebuilt in round " << round;
    ASSERT_TRUE(map.Erase(next, Fake(round)));
    next -= 2;
  }
  EXPECT_EQ(map.BucketCount(), 1024u);
  EXPECT_EQ(map.Size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(map.Lookup(2 + 2 * i), Fake(i));
}

// Erasures in any order, with runs of used buckets that wrap past the table's end, never lose an entry
// nor let an erased one be found: a bucket emptied while a later entry's probe path still ran through
// it would hide that entry. Checked against a plain map after every step.
TEST(InstanceIDMap, EntriesStayFoundWhateverOrderTheirNeighboursAreErasedIn) {
  struct Case {
    const char* what;
    size_t buckets;
    int keys;  // drawn from a pool of this many, so that one key comes and goes many times
    int live;  // the size the churn keeps around
  };
  const Case cases[] = {
      {"crowded small table", 64, 120, 24},
      {"a fifth full", 256, 400, 52},
      {"near the growth limit", 128, 200, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstanceIDMap map(c.buckets);
    std::unordered_map<int32_t, Object*> expected;
    std::mt19937 random(7);
    std::vector<int32_t> pool;
    for (int i = 0; i < c.keys; ++i) pool.push_back(-12 - 2 * i);
    for (int step = 0; step < 6000; ++step) {
      const int32_t key = pool[random() % pool.size()];
      const bool grow = static_cast<int>(expected.size()) < c.live || (random() & 1) != 0;
      if (grow && expected.count(key) == 0) {
        ASSERT_TRUE(map.Insert(key, Fake(step)));
        expected[key] = Fake(step);
      } else if (!grow) {
        ASSERT_EQ(map.Erase(key), expected.erase(key) != 0);
      }
      for (int32_t probe : pool) {
        auto it = expected.find(probe);
        ASSERT_EQ(map.Lookup(probe), it == expected.end() ? nullptr : it->second) << "step " << step;
      }
      ASSERT_EQ(map.Size(), expected.size());
    }
    std::set<int32_t> walked;
    for (int32_t key : KeysInBucketOrder(map)) EXPECT_TRUE(walked.insert(key).second);
    EXPECT_EQ(walked.size(), expected.size());
  }
}

}  // namespace
