#pragma once
// The global instance-ID map: one map from every registered instance ID to its object, kept as 64
// shards chosen by the top bits of the ID's hash, each an InstanceIDMap under a lock of its own. Threads
// creating, destroying and resolving different objects then meet only when their IDs share a shard,
// and each meeting is one map step long.
//
// A shard's lock costs a locked instruction to take, and making and destroying an object takes it
// twice: more than the rest of both steps together. Most objects are made, found and destroyed by one
// thread, so a shard taken many times in a row by one thread is biased to it: that thread then enters
// it with plain stores and loads, and any other thread takes the bias away first, with a barrier on
// every core the process runs on (a few microseconds). Each bias taken away makes the next one wait
// twice as long, up to a bound, so that shards shared by busy threads stay with their locks.
//
// A single-entry step needs its shard (StepOn) or the whole map (a walk or a batch: LockAllShards; the
// object registry's lock in Object.h is the one taker).
#include <atomic>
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

  // The run of takes that first earns a bias, and the longest, reached after enough biases were
  // taken away: a shard whose bias is taken away as soon as it is earned then costs one barrier per
  // that many of its owner's steps.
  static constexpr uint8_t kFirstRunToBiasShift = 8;
  static constexpr uint8_t kLastRunToBiasShift = 12;
  static uintptr_t ThreadToken() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
  // Whether shards may be biased at all: the process could register for the barrier that takes a
  // bias away.
  static bool CanBias();

  // Its own lines: threads on other shards never touch it, and waiters spin on the lock's line, not
  // on the map's. Of the other two, the first holds what every step reads and hardly anything writes
  // (the bias, and the map's array and mask), so that threads find it in their caches, the second
  // what the holder of the lock writes (the map's counts, the run of takes).
  struct alignas(64) Shard {
    AllocatorLock lock;
    // The thread the shard is biased to (its thread pointer), or 0. Only the owner below is ever
    // given the bias, so that no thread but one ever writes ownerInside: a thread that read a bias
    // just before it was taken away and marks itself inside finds it gone on its second look, and
    // were the bias another thread's by then, that thread's mark would be overwritten.
    std::atomic<uintptr_t> biasedTo{0};
    // Set by the owner while it is inside through the bias (no other thread is in the shard then);
    // read by whoever takes the bias away.
    std::atomic<uint8_t> ownerInside{0};
    char gap[64 - sizeof(std::atomic<uintptr_t>) - sizeof(std::atomic<uint8_t>) - InstanceIDMap::kRebuildOnlyBytes];
    InstanceIDMap map{kShardBucketCount};
    // The one thread the bias may go to: the first to earn it (a later thread on the same thread
    // pointer is as good an owner, the first having ended). Under the lock.
    uintptr_t owner = 0;
    // The run of takes of the lock by one thread (the low half of its thread pointer: a mix-up only
    // miscounts a run), and the run that earns the bias as a power of two. Under the lock.
    uint32_t lastTaker = 0;
    uint16_t takerRun = 0;
    uint8_t runToBiasShift = kFirstRunToBiasShift;

    // True when the calling thread is inside through the shard's bias, until LeaveBiased.
    __attribute__((always_inline)) bool EnterBiased() {
      const uintptr_t self = ThreadToken();
      if (biasedTo.load(std::memory_order_relaxed) != self) return false;
      ownerInside.store(1, std::memory_order_relaxed);
      // Only the compiler is held back here: whoever takes the bias away makes every core order this
      // store before the load below.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (biasedTo.load(std::memory_order_relaxed) == self) [[likely]]
        return true;
      ownerInside.store(0, std::memory_order_release);
      return false;
    }
    __attribute__((always_inline)) void LeaveBiased() { ownerInside.store(0, std::memory_order_release); }
    // Once the lock is taken: a bias to another thread is taken away before the map is touched.
    __attribute__((always_inline)) void AfterLock() {
      const uintptr_t biased = biasedTo.load(std::memory_order_relaxed);
      if (biased != 0 && biased != ThreadToken()) [[unlikely]]
        RevokeBias();
    }
    // Before the lock is given back: counts the taker's run, and biases the shard at its end.
    __attribute__((always_inline)) void BeforeUnlock() {
      const uint32_t self = static_cast<uint32_t>(ThreadToken());
      if (lastTaker != self) {
        lastTaker = self;
        takerRun = 0;
      } else if (++takerRun >= (1u << runToBiasShift)) [[unlikely]] {
        TryBias();
      }
    }
    // Whether a take of the lock just made may step without calling out: no other thread's bias to
    // take away, and no run of takes that this one ends by earning the bias.
    __attribute__((always_inline)) bool StepsWithoutCallsAfterLock() const {
      return biasedTo.load(std::memory_order_relaxed) == 0 &&
             (lastTaker != static_cast<uint32_t>(ThreadToken()) || takerRun + 1u < (1u << runToBiasShift));
    }
    // BeforeUnlock after StepsWithoutCallsAfterLock: the run goes on, or starts again, and earns nothing.
    __attribute__((always_inline)) void CountTakeEarningNothing() {
      const uint32_t self = static_cast<uint32_t>(ThreadToken());
      if (lastTaker != self) {
        lastTaker = self;
        takerRun = 0;
      } else {
        ++takerRun;
      }
    }
    void RevokeBias();
    void TryBias();
  };
  static_assert(sizeof(Shard) == 192);

  // One step on a shard: through its bias, or under its lock. takeContended(lock) takes the lock when
  // it is not free at once. Forced inline, as the step: the caller hashed the ID for the shard, and
  // the step hashes it again for its bucket, which the compiler merges.
  template <class TakeContended, class Step>
  __attribute__((always_inline)) static auto StepOn(Shard& shard, TakeContended takeContended, Step step) {
    if (shard.EnterBiased()) [[likely]] {
      struct Leave {
        Shard& shard;
        ~Leave() { shard.LeaveBiased(); }
      } leave{shard};
      return step(shard.map);
    }
    if (!shard.lock.TryLock()) [[unlikely]]
      takeContended(shard.lock);
    shard.AfterLock();
    struct Unlock {
      Shard& shard;
      ~Unlock() {
        shard.BeforeUnlock();
        shard.lock.Unlock();
      }
    } unlock{shard};
    return step(shard.map);
  }

  // The same step where it calls nothing, for a caller with StepOn to fall back on: through the bias,
  // or under a lock that is free at once when StepsWithoutCallsAfterLock. The step answers whether it
  // was done, and leaves the map as it found it when it was not (a step that would need to rebuild
  // the table, say). False, the shard unchanged, when it was not done or could not be made here. Out
  // of line only the fall-back calls: a producer or destroyer whose common step calls nothing keeps
  // fewer values across its other calls.
  template <class Step>
  __attribute__((always_inline)) static bool TryStepWithoutCalls(Shard& shard, Step step) {
    if (shard.EnterBiased()) [[likely]] {
      const bool done = step(shard.map);
      shard.LeaveBiased();
      return done;
    }
    if (!shard.lock.TryLock()) [[unlikely]]
      return false;
    if (!shard.StepsWithoutCallsAfterLock()) [[unlikely]] {
      shard.lock.Unlock();
      return false;
    }
    const bool done = step(shard.map);
    // Counted as StepOn counts a take; a step not done is counted when the fall-back takes the lock.
    if (done) shard.CountTakeEarningNothing();
    shard.lock.Unlock();
    return done;
  }

  // The top bits of the same hash the shard's table masks its low bits of: the entries of one shard
  // still spread over all of its buckets.
  static size_t ShardIndex(int32_t instanceID) { return ShardIndexOfHash(InstanceIDMap::Hash(instanceID)); }
  static size_t ShardIndexOfHash(uint32_t hash) { return hash >> (32 - kShardBits); }
  Shard& ShardOf(int32_t instanceID) { return m_Shards[ShardIndex(instanceID)]; }
  const Shard& ShardOf(int32_t instanceID) const { return m_Shards[ShardIndex(instanceID)]; }
  // The same from the ID's InstanceIDMap::Hash, for a caller that keeps it.
  Shard& ShardOfHash(uint32_t hash) { return m_Shards[ShardIndexOfHash(hash)]; }
  // The same from the hash's top byte alone.
  Shard& ShardOfHashTop(uint8_t hashTop) { return m_Shards[hashTop >> (8 - kShardBits)]; }

  ShardedInstanceIDMap() = default;
  ShardedInstanceIDMap(const ShardedInstanceIDMap&) = delete;
  ShardedInstanceIDMap& operator=(const ShardedInstanceIDMap&) = delete;

  // Every shard's lock, in shard order (the only order any thread takes more than one in), and back.
  // The biases of other threads are taken away, all under one barrier.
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
  // Without a lock, some time before the ID is entered: as InstanceIDMap's, and the shard's lock line
  // and the line its holder writes, for writing. Threads making objects each enter a shard another
  // thread entered last, and its lines come from that thread's core: fetched together, while the
  // object is allocated, rather than one after the other inside the step.
  __attribute__((always_inline)) void PrefetchForInsertion(int32_t instanceID) const {
    PrefetchForInsertionOfHash(InstanceIDMap::Hash(instanceID));
  }
  __attribute__((always_inline)) void PrefetchForInsertionOfHash(uint32_t hash) const {
    const Shard& shard = m_Shards[ShardIndexOfHash(hash)];
    PrefetchForWrite(&shard.lock);
    PrefetchForWrite(&shard.owner);
    shard.map.PrefetchForInsertionOfHash(hash);
  }
  // The removals from the ID's shard: while it is unchanged, the ID still maps to the object it did.
  // Readable without a lock, as InstanceIDMap's count.
  uint32_t ErasureCount(int32_t instanceID) const { return ShardOf(instanceID).map.ErasureCount(); }
  // The same by the shard's index (ShardIndex), for a caller that kept it rather than hash the ID again.
  uint32_t ErasureCountOfShard(size_t shard) const { return m_Shards[shard].map.ErasureCount(); }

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
