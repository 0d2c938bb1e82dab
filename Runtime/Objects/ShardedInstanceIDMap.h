#pragma once
// The global instance-ID map: one map from every registered instance ID to its object, kept as 64
// shards chosen by the top bits of the ID's hash, each an InstanceIDMap under a lock of its own. Threads
// creating, destroying and resolving different objects then meet only when their IDs share a shard,
// and each meeting is one map step long.
//
// Nothing here takes a lock: a single-entry step needs its shard's lock or the whole map's, a walk or a
// batch the whole map's (LockAllShards; the object registry's lock in Object.h is the one taker).
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/IntegerHash.h"
#include "Runtime/Foundation/Memory/AllocatorLock.h"
#include "Runtime/Objects/InstanceIDMap.h"

class ShardedInstanceIDMap {
 public:
  static constexpr int kShardBits = 6;
  static constexpr int kShardCount = 1 << kShardBits;
  // The shards' arrays together hold as many buckets as one map of the initial size, made at once.
  static constexpr size_t kShardBucketCount = InstanceIDMap::kInitialBucketCount / kShardCount;
  static_assert(kShardBucketCount >= InstanceIDMap::kMinBucketCount);

  // Its own line: threads on other shards never touch it, and waiters spin on the lock's line, not
  // on the map's.
  struct alignas(64) Shard {
    AllocatorLock lock;
    InstanceIDMap map{kShardBucketCount};
  };

  // The top bits of the same hash the shard's table masks its low bits of: the entries of one shard
  // still spread over all of its buckets.
  static size_t ShardIndex(int32_t instanceID) {
    return IntegerHash32(static_cast<uint32_t>(instanceID)) >> (32 - kShardBits);
  }
  Shard& ShardOf(int32_t instanceID) { return m_Shards[ShardIndex(instanceID)]; }
  const Shard& ShardOf(int32_t instanceID) const { return m_Shards[ShardIndex(instanceID)]; }

  ShardedInstanceIDMap() = default;
  ShardedInstanceIDMap(const ShardedInstanceIDMap&) = delete;
  ShardedInstanceIDMap& operator=(const ShardedInstanceIDMap&) = delete;

  // Every shard's lock, in shard order (the only order any thread takes more than one in), and back.
  void LockAllShards();
  void UnlockAllShards();

  // Single-entry steps; the caller holds the ID's shard or the whole map. As InstanceIDMap's.
  bool Insert(Object* object);
  bool Insert(int32_t instanceID, Object* object) { return ShardOf(instanceID).map.Insert(instanceID, object); }
  bool Erase(int32_t instanceID, const Object* object) { return ShardOf(instanceID).map.Erase(instanceID, object); }
  Object* Lookup(int32_t instanceID) const { return ShardOf(instanceID).map.Lookup(instanceID); }
  __attribute__((always_inline)) void PrefetchHomeBucket(int32_t instanceID) const {
    ShardOf(instanceID).map.PrefetchHomeBucket(instanceID);
  }
  // The removals from the ID's shard: while it is unchanged, the ID still maps to the object it did.
  // Readable without a lock, as InstanceIDMap's count.
  uint32_t ErasureCount(int32_t instanceID) const { return ShardOf(instanceID).map.ErasureCount(); }

  // Room for a batch of insertions, counted by shard before the batch is entered.
  struct Batch {
    void Add(int32_t instanceID) { ++counts[ShardIndex(instanceID)]; }
    size_t counts[kShardCount] = {};
    // The arrays the shards' rebuilds replaced, for FreeRetired once the whole map's lock is released.
    void* retired[kShardCount] = {};
  };
  // Each shard grows once to what its share of the batch would have grown it to. The whole map's lock
  // is held.
  void Reserve(Batch& batch);
  static void FreeRetired(Batch& batch);

  // Shard after shard, each in its bucket order. The whole map's lock is held while it is walked.
  class Iterator {
   public:
    const InstanceIDMap::Table::value_type& operator*() const { return *m_Entry; }
    const InstanceIDMap::Table::value_type* operator->() const { return &*m_Entry; }
    Iterator& operator++() {
      ++m_Entry;
      SkipFinishedShards();
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_Shard == other.m_Shard && m_Entry == other.m_Entry; }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    friend class ShardedInstanceIDMap;
    Iterator(const ShardedInstanceIDMap* map, int shard, InstanceIDMap::Iterator entry)
        : m_Map(map), m_Shard(shard), m_Entry(entry) {}
    // End is the last shard's end: a walk that reaches a shard's end moves on to the next that has entries.
    void SkipFinishedShards() {
      while (m_Shard + 1 < kShardCount && m_Entry == m_Map->m_Shards[m_Shard].map.End())
        m_Entry = m_Map->m_Shards[++m_Shard].map.Begin();
    }

    const ShardedInstanceIDMap* m_Map;
    int m_Shard;
    InstanceIDMap::Iterator m_Entry;
  };
  Iterator Begin() const;
  Iterator End() const { return Iterator(this, kShardCount - 1, m_Shards[kShardCount - 1].map.End()); }
  // The ID's entry, or End().
  Iterator Find(int32_t instanceID) const;

  // Sums over the shards; exact while the whole map's lock is held.
  size_t Size() const;
  size_t BucketCount() const;

 private:
  Shard m_Shards[kShardCount];
};
