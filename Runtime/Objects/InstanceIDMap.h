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
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Base/IntegerHash.h"

class Object;

// Instance IDs of one class of object step by 2, so the low bits of the raw ID would leave half the
// buckets unused; the integer hash spreads them. The table masks the hash by its bucket count.
struct InstanceIDHash {
  size_t operator()(int32_t instanceID) const { return IntegerHash32(static_cast<uint32_t>(instanceID)); }
};

class InstanceIDMap {
 public:
  // The bucket array, allocated under the STL label as every table's.
  struct Table {
    using value_type = std::pair<int32_t, Object*>;
  };
  using Bucket = Table::value_type;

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

  // Enters (the object's instance ID, object). An ID already present keeps its first object; false then.
  bool Insert(Object* object);
  bool Insert(int32_t instanceID, Object* object) { return InsertKeeping(instanceID, object, nullptr); }
  // The same, except that a rebuild before the insertion does not free the bucket array it replaced
  // but leaves it in retired, for the caller to free with FreeRetired once it has let go of the
  // table's lock.
  bool Insert(int32_t instanceID, Object* object, void*& retired) { return InsertKeeping(instanceID, object, &retired); }
  static void FreeRetired(void* retired);
  // Room for count more entries, made before a batch of insertions: the table is rebuilt (after the
  // shrink an erasure left due) once to the size the insertions one by one would have grown it to,
  // instead of doubling on the way. The first array a rebuild frees is left in retired, as above.
  void Reserve(size_t count, void*& retired);

  // Removes the ID only while it maps to object, so a second object that was given a taken ID cannot
  // unregister the first. True when removed.
  bool Erase(int32_t instanceID, const Object* object);
  // Removes the ID whatever it maps to. True when removed.
  bool Erase(int32_t instanceID);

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
    __builtin_prefetch(&m_Buckets[HomeOf(instanceID)]);
  }

  Iterator Begin() const { return Iterator(m_Buckets, m_Buckets + BucketCount()); }
  Iterator End() const { return Iterator(m_Buckets + BucketCount(), m_Buckets + BucketCount()); }

  size_t Size() const { return m_Live; }
  // Counts the removals: while it is unchanged, an ID found earlier still maps to the object it did
  // (an insertion never replaces an entry). Readable without the table's lock, so that a caller may
  // keep a lookup's result for as long as the count stays.
  uint32_t ErasureCount() const { return m_Erasures.load(std::memory_order_acquire); }
  size_t BucketCount() const { return m_Mask + 1; }

 private:
  static bool IsSentinel(int32_t instanceID) { return instanceID == kEmptyKey || instanceID == kDeletedKey; }
  size_t HomeOf(int32_t instanceID) const { return InstanceIDHash()(instanceID) & m_Mask; }
  // The ID's bucket, or BucketCount().
  size_t FindIndex(int32_t instanceID) const {
    for (size_t i = HomeOf(instanceID);; i = (i + 1) & m_Mask) {
      const int32_t key = m_Buckets[i].first;
      if (key == instanceID) return i;
      if (key == kEmptyKey) return BucketCount();
    }
  }
  bool InsertKeeping(int32_t instanceID, Object* object, void** retired);
  void EraseAt(size_t index);
  bool ProbePathRunsThrough(size_t index) const;
  // Grows, sheds deleted buckets or shrinks so that delta more entries fit, by the rules the table
  // has always sized itself by (half full at most; a fifth full at least once erasures happened).
  void MakeRoom(size_t delta, void** retired);
  bool MaybeShrink(void** retired);
  void Rebuild(size_t bucketCount, void** retired);

  Bucket* m_Buckets;
  size_t m_Mask;
  size_t m_Live = 0;
  size_t m_Deleted = 0;
  // An erasure happened since the last rebuild: the next insertion or reservation sees whether the
  // table should shrink.
  bool m_ConsiderShrink = false;
  std::atomic<uint32_t> m_Erasures{0};
};
