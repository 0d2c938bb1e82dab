#pragma once
// The map from instance ID to live object. Every lookup of an object reference ends here, so it is an
// open-addressing table with one flat bucket array: one hash, a few probes and no allocation per find.
//
// Objects are made and destroyed all the time, on every thread, so an erasure must not leave work
// behind. Probing is linear, and an erased bucket is marked deleted only while the probe path of an
// entry further on runs through it; otherwise it becomes empty at once, with the deleted buckets just
// before it. At the loads this table keeps, most erasures leave no deleted bucket, and a steady churn
// of objects does not fill the table with deleted buckets that lengthen probes until a rebuild sweeps
// them.
//
// No lock of its own: the global map is 64 of these (ShardedInstanceIDMap.h), each guarded by its
// shard's lock, and all of them together by the object-registry lock (Object.h).
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/IntegerHash.h"
#include "Runtime/Foundation/Threads/PrefetchForWrite.h"

class Object;

// Instance IDs of one class of object step by 2, so the low bits of the raw ID would leave half the
// buckets unused; the integer hash spreads them. The table masks the hash by its bucket count.
struct InstanceIDHash {
  size_t operator()(int32_t instanceID) const { return IntegerHash32(static_cast<uint32_t>(instanceID)); }
};

class InstanceIDMap {
 public:
  // One bucket: the ID and its object, named as a pair's so that walkers read them the same way, and
  // in the bytes a pair would pad, the ID's hash, so that neither a rebuild nor an erasure's look at
  // its neighbours hashes an ID again.
  struct Bucket {
    int32_t first;
    uint32_t hash;
    Object* second;
  };
  // The bucket array, allocated under the STL label as every table's.
  struct Table {
    using value_type = Bucket;
  };

  // Bucket order; empty and deleted buckets are skipped.
  class Iterator {
   public:
    const Bucket& operator*() const { return *m_Bucket; }
    const Bucket* operator->() const { return m_Bucket; }
    Iterator& operator++() {
      ++m_Bucket;
      SkipUnused();
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_Bucket == other.m_Bucket; }
    bool operator!=(const Iterator& other) const { return m_Bucket != other.m_Bucket; }

   private:
    friend class InstanceIDMap;
    Iterator(const Bucket* bucket, const Bucket* end) : m_Bucket(bucket), m_End(end) { SkipUnused(); }
    void SkipUnused() {
      while (m_Bucket != m_End && IsSentinel(m_Bucket->first)) ++m_Bucket;
    }
    const Bucket* m_Bucket;
    const Bucket* m_End;
  };

  // Neither is ever an instance ID: runtime IDs are -12 and below, file IDs positive.
  static constexpr int32_t kEmptyKey = -1;
  static constexpr int32_t kDeletedKey = -2;
  // Big enough that loading a scene's objects causes no rehash.
  static constexpr size_t kInitialBucketCount = 131072;
  // The table never shrinks below this.
  static constexpr size_t kMinBucketCount = 32;

  // bucketCount must be a power of two of at least kMinBucketCount.
  explicit InstanceIDMap(size_t bucketCount = kInitialBucketCount);
  ~InstanceIDMap();
  InstanceIDMap(const InstanceIDMap&) = delete;
  InstanceIDMap& operator=(const InstanceIDMap&) = delete;

  // The steps every object's creation and destruction take are forced inline: the caller has hashed
  // the ID already to find its shard, and inline the compiler computes the hash once for both.

  // Enters (the object's instance ID, object). An ID already present keeps its first object; false then.
  bool Insert(Object* object);
  bool Insert(int32_t instanceID, Object* object) { return InsertKeeping(instanceID, Hash(instanceID), object, nullptr); }
  // The same, except that a rebuild before the insertion does not free the bucket array it replaced
  // but leaves it in retired, for the caller to free with FreeRetired once it has let go of the
  // table's lock.
  __attribute__((always_inline)) bool Insert(int32_t instanceID, Object* object, void*& retired) {
    return Insert(instanceID, Hash(instanceID), object, retired);
  }
  // The same with the ID's Hash, which a caller that fetched the bucket ahead across a call the
  // compiler cannot see through (an object's construction) keeps instead of hashing the ID again.
  __attribute__((always_inline)) bool Insert(int32_t instanceID, uint32_t hash, Object* object, void*& retired) {
    retired = nullptr;
    return InsertKeeping(instanceID, hash, object, &retired);
  }
  // The same, only while the table has room without a rebuild: false, the table unchanged, when it
  // would need one (or when the ID is present). A caller that must not call out in its step falls back
  // on Insert then.
  __attribute__((always_inline)) bool InsertWithoutRebuild(int32_t instanceID, uint32_t hash, Object* object) {
    assert(!IsSentinel(instanceID) && instanceID != 0);
    if (NeedsRoomForOne()) [[unlikely]]
      return false;
    return InsertWithRoom(instanceID, hash, object);
  }
  // Inline, as most insertions retire nothing: only a rebuild leaves an array to free.
  static void FreeRetired(void* retired) {
    if (retired != nullptr) [[unlikely]]
      FreeRetiredArray(retired);
  }
  // Room for count more entries, made before a batch of insertions: the table is rebuilt (after the
  // shrink an erasure left due) once to the size the insertions one by one would have grown it to,
  // instead of doubling on the way. The first array a rebuild frees is left in retired, as above.
  void Reserve(size_t count, void*& retired);

  // Removes the ID only while it maps to object, so a second object that was given a taken ID cannot
  // unregister the first. True when removed.
  __attribute__((always_inline)) bool Erase(int32_t instanceID, const Object* object) {
    return EraseProbingFrom(Hash(instanceID), instanceID, object);
  }
  // The same, probing from the home bucket of start instead of the ID's own: a caller that kept where
  // the entry was made need not hash the ID again. A start that is not the ID's home may miss the
  // entry (false, nothing erased); it never erases another.
  __attribute__((always_inline)) bool EraseProbingFrom(uint32_t start, int32_t instanceID, const Object* object) {
    if (IsSentinel(instanceID)) return false;
    const size_t index = FindIndexFrom(start, instanceID);
    if (index == BucketCount() || m_Buckets[index].second != object) return false;
    EraseAt(index);
    return true;
  }
  // Removes the ID whatever it maps to. True when removed.
  bool Erase(int32_t instanceID) {
    if (IsSentinel(instanceID)) return false;
    const size_t index = FindIndex(instanceID);
    if (index == BucketCount()) return false;
    EraseAt(index);
    return true;
  }

  // The iterator of the ID's bucket, or End(). The sentinel keys are never found.
  Iterator Find(int32_t instanceID) const {
    const size_t index = IsSentinel(instanceID) ? BucketCount() : FindIndex(instanceID);
    return Iterator(m_Buckets + index, m_Buckets + BucketCount());
  }
  // The object, or null.
  Object* Lookup(int32_t instanceID) const {
    if (IsSentinel(instanceID)) return nullptr;
    const size_t index = FindIndex(instanceID);
    return index == BucketCount() ? nullptr : m_Buckets[index].second;
  }

  // Starts fetching the ID's home bucket, the first its lookup reads. Under the table's lock, as any
  // use of it.
  // Forced inline: the compiler takes a call whose only effect is a prefetch for one without effect and
  // drops it before inlining, so an out-of-line call fetched nothing.
  __attribute__((always_inline)) void PrefetchHomeBucket(int32_t instanceID) const {
    __builtin_prefetch(&m_Buckets[Hash(instanceID) & m_Mask]);
  }
  // The same for an entry about to be made, without the table's lock and some time before the
  // insertion (an object's allocation and construction): the lines of its home bucket and of the two
  // beside it, which an erasure reads, are fetched for writing (three buckets lie on at most two lines,
  // one of them the home's). The array read may be replaced meanwhile, which costs only a wasted
  // fetch: the insertion reads the table again under the lock.
  __attribute__((always_inline)) void PrefetchForInsertion(int32_t instanceID) const {
    PrefetchForInsertionOfHash(Hash(instanceID));
  }
  __attribute__((always_inline)) void PrefetchForInsertionOfHash(uint32_t hash) const {
    const Bucket* buckets = __atomic_load_n(&m_Buckets, __ATOMIC_RELAXED);
    const size_t mask = __atomic_load_n(&m_Mask, __ATOMIC_RELAXED);
    const uintptr_t home = reinterpret_cast<uintptr_t>(buckets + (hash & mask));
    // Addresses, not pointers into the array: the first bucket's left neighbour is the last one,
    // whose line the erasure would fetch itself.
    PrefetchForWrite(reinterpret_cast<const void*>(home - sizeof(Bucket)));
    PrefetchForWrite(reinterpret_cast<const void*>(home + sizeof(Bucket)));
  }

  Iterator Begin() const { return Iterator(m_Buckets, m_Buckets + BucketCount()); }
  Iterator End() const { return Iterator(m_Buckets + BucketCount(), m_Buckets + BucketCount()); }

  size_t Size() const { return m_Live; }
  // Counts the removals: while it is unchanged, an ID found earlier still maps to the object it did
  // (an insertion never replaces an entry). Readable without the table's lock, so that a caller may
  // keep a lookup's result for as long as the count stays.
  uint32_t ErasureCount() const { return m_Erasures.load(std::memory_order_acquire); }
  size_t BucketCount() const { return m_Mask + 1; }
  // The hash whose low bits pick an ID's home bucket (and whose top bits its shard of the sharded map).
  static uint32_t Hash(int32_t instanceID) { return static_cast<uint32_t>(InstanceIDHash()(instanceID)); }

  // The leading bytes of the table's fields that only a rebuild writes (the array and its mask): an
  // owner that lays them on a line apart from the counters every change writes lets threads read them
  // (for the ID's bucket, its fetch ahead) without taking that line from whoever changed the table last.
  static constexpr size_t kRebuildOnlyBytes = sizeof(Bucket*) + sizeof(size_t);

 private:
  static bool IsSentinel(int32_t instanceID) { return instanceID == kEmptyKey || instanceID == kDeletedKey; }
  // The sizing rules: a table is rebuilt before it is more than half full (deleted buckets counted, as
  // they lengthen probes like entries) and, once erasures happened, when under a fifth of it is live.
  static constexpr size_t EnlargeThreshold(size_t buckets) { return buckets / 2; }
  static constexpr size_t ShrinkThreshold(size_t buckets) { return buckets / 5; }
  // The ID's bucket, or BucketCount().
  size_t FindIndex(int32_t instanceID) const { return FindIndexFrom(Hash(instanceID), instanceID); }
  // The same, probing from start's home bucket; an ID met on the way is the ID's only bucket.
  size_t FindIndexFrom(uint32_t start, int32_t instanceID) const {
    for (size_t i = start & m_Mask;; i = (i + 1) & m_Mask) {
      const int32_t key = m_Buckets[i].first;
      if (key == instanceID) return i;
      if (key == kEmptyKey) return BucketCount();
    }
  }

  // Whether MakeRoom would change anything before one more entry: a shrink due, or the growth limit
  // passed.
  __attribute__((always_inline)) bool NeedsRoomForOne() const {
    const size_t buckets = BucketCount();
    return (m_ConsiderShrink && m_Live < ShrinkThreshold(buckets) && buckets > kMinBucketCount) ||
           m_Live + m_Deleted + 1 > EnlargeThreshold(buckets);
  }

  __attribute__((always_inline)) bool InsertKeeping(int32_t instanceID, uint32_t hash, Object* object, void** retired) {
    assert(!IsSentinel(instanceID) && instanceID != 0);
    if (NeedsRoomForOne()) [[unlikely]] {
      // A shrink leaves the live entries under a fifth of the buckets, so one insertion never rebuilds
      // twice; were it to, every array after the first kept would be freed at once.
      MakeRoom(1, retired);
    }
    return InsertWithRoom(instanceID, hash, object);
  }

  // The insertion once the table has room for it.
  __attribute__((always_inline)) bool InsertWithRoom(int32_t instanceID, uint32_t hash, Object* object) {
    m_ConsiderShrink = false;
    size_t target = BucketCount();
    for (size_t i = hash & m_Mask;; i = (i + 1) & m_Mask) {
      const int32_t key = m_Buckets[i].first;
      if (key == instanceID) return false;
      if (key == kEmptyKey) {
        if (target == BucketCount()) {
          // Only a rebuild that failed for want of memory lets the table fill up: the last empty
          // bucket stays, so that every probe still ends.
          if (m_Live + m_Deleted + 1 >= BucketCount()) [[unlikely]]
            return false;
          target = i;
        }
        break;
      }
      if (key == kDeletedKey && target == BucketCount()) target = i;
    }
    if (m_Buckets[target].first == kDeletedKey) --m_Deleted;
    m_Buckets[target] = Bucket{instanceID, hash, object};
    ++m_Live;
    return true;
  }

  __attribute__((always_inline)) void EraseAt(size_t index) {
    // A bucket must stay deleted only while the probe path of an entry further on runs through it: an
    // entry of the same run of used buckets whose home lies at or before it. Otherwise it becomes
    // empty, and so do the deleted buckets just before it, which nothing further on needs any longer
    // either (the run ends here now). Entries never move, so a walk over the buckets may erase what it
    // visits.
    m_Buckets[index].second = nullptr;
    if (ProbePathRunsThrough(index)) {
      m_Buckets[index].first = kDeletedKey;
      ++m_Deleted;
    } else {
      m_Buckets[index].first = kEmptyKey;
      for (size_t i = (index - 1) & m_Mask; m_Buckets[i].first == kDeletedKey; i = (i - 1) & m_Mask) {
        m_Buckets[i].first = kEmptyKey;
        --m_Deleted;
      }
    }
    --m_Live;
    m_ConsiderShrink = true;
    // Only the holder of the table's lock writes the count, so a load and a store do: a locked
    // read-modify-write would cost as much again as the rest of the erasure.
    m_Erasures.store(m_Erasures.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  bool ProbePathRunsThrough(size_t index) const {
    // The run is short at the loads the table keeps (a few buckets); the table always has an empty one.
    for (size_t i = (index + 1) & m_Mask, distance = 1;; i = (i + 1) & m_Mask, ++distance) {
      const Bucket& bucket = m_Buckets[i];
      if (bucket.first == kEmptyKey) return false;
      if (bucket.first != kDeletedKey && ((i - bucket.hash) & m_Mask) >= distance) return true;
    }
  }

  // Grows, sheds deleted buckets or shrinks so that delta more entries fit, by the rules the table
  // has always sized itself by (half full at most; a fifth full at least once erasures happened).
  void MakeRoom(size_t delta, void** retired);
  static void FreeRetiredArray(void* retired);
  // The fewest buckets, a power of two and at least wanted, that hold count entries under half full.
  static size_t BucketsFor(size_t count, size_t wanted);
  bool MaybeShrink(void** retired);
  void Rebuild(size_t bucketCount, void** retired);

  // First, as kRebuildOnlyBytes says: written only by a rebuild, read by every step.
  Bucket* m_Buckets;
  size_t m_Mask;
  // Written by every change.
  size_t m_Live = 0;
  size_t m_Deleted = 0;
  // An erasure happened since the last rebuild: the next insertion or reservation sees whether the
  // table should shrink.
  bool m_ConsiderShrink = false;
  std::atomic<uint32_t> m_Erasures{0};
};
