#pragma once
// The map from instance ID to live object. Every lookup of an object reference ends here, so it is an
// open-addressing table with one flat bucket array: one hash, a few probes and no allocation per find.
//
// No lock of its own: the global map is 64 of these (ShardedInstanceIDMap.h), each guarded by its
// shard's lock, and all of them together by the object-registry lock (Object.h).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <sparsehash/dense_hash_map>
#include <utility>

#include "Runtime/Foundation/Base/IntegerHash.h"
#include "Runtime/Foundation/Containers/SparseHashAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

class Object;

// Instance IDs of one class of object step by 2, so the low bits of the raw ID would leave half the
// buckets unused; the integer hash spreads them. The table masks the hash by its bucket count.
struct InstanceIDHash {
  size_t operator()(int32_t instanceID) const { return IntegerHash32(static_cast<uint32_t>(instanceID)); }
};

// What the map's bucket allocator shares with the map: while frees are held back, the array a rebuild
// replaced.
struct InstanceIDMapBuckets {
  bool holdFrees = false;
  void* retired = nullptr;
};

// The labelled allocator of the bucket arrays (label STL, as every table's), which, while asked to,
// keeps the array a rebuild frees instead of freeing it. The table makes its new array before it frees
// the old one either way, so the label's peak stays what it was.
template <class T>
class InstanceIDMapAllocator : public SparseHashAllocator<T, kMemSTL> {
 public:
  template <class U>
  struct rebind {
    using other = InstanceIDMapAllocator<U>;
  };

  explicit InstanceIDMapAllocator(InstanceIDMapBuckets* state = nullptr) noexcept : m_State(state) {}
  template <class U>
  InstanceIDMapAllocator(const InstanceIDMapAllocator<U>& other) noexcept : m_State(other.State()) {}  // NOLINT

  void deallocate(T* p, size_t n) noexcept {
    if (m_State != nullptr && m_State->holdFrees && m_State->retired == nullptr) {
      m_State->retired = p;
      return;
    }
    SparseHashAllocator<T, kMemSTL>::deallocate(p, n);
  }

  InstanceIDMapBuckets* State() const { return m_State; }
  template <class U>
  bool operator==(const InstanceIDMapAllocator<U>& other) const noexcept {
    return m_State == other.State();
  }
  template <class U>
  bool operator!=(const InstanceIDMapAllocator<U>& other) const noexcept {
    return m_State != other.State();
  }

 private:
  InstanceIDMapBuckets* m_State;
};

class InstanceIDMap {
 public:
  using Table = google::dense_hash_map<int32_t, Object*, InstanceIDHash, std::equal_to<int32_t>,
                                       InstanceIDMapAllocator<std::pair<const int32_t, Object*>>>;
  using Iterator = Table::const_iterator;

  // Neither is ever an instance ID: runtime IDs are -12 and below, file IDs positive.
  static constexpr int32_t kEmptyKey = -1;
  static constexpr int32_t kDeletedKey = -2;
  // Big enough that loading a scene's objects causes no rehash.
  static constexpr size_t kInitialBucketCount = 131072;
  // The table never shrinks below this.
  static constexpr size_t kMinBucketCount = 32;

  // bucketCount must be a power of two of at least kMinBucketCount.
  explicit InstanceIDMap(size_t bucketCount = kInitialBucketCount);
  InstanceIDMap(const InstanceIDMap&) = delete;
  InstanceIDMap& operator=(const InstanceIDMap&) = delete;

  // Enters (the object's instance ID, object). An ID already present keeps its first object; false then.
  bool Insert(Object* object);
  bool Insert(int32_t instanceID, Object* object);
  // The same, except that a rebuild before the insertion does not free the bucket array it replaced
  // but leaves it in retired, for the caller to free with FreeRetired once it has let go of the
  // table's lock.
  bool Insert(int32_t instanceID, Object* object, void*& retired);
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
    if (IsSentinel(instanceID)) return m_Table.end();
    return m_Table.find(instanceID);
  }
  // The object, or null.
  Object* Lookup(int32_t instanceID) const {
    Iterator it = Find(instanceID);
    return it == m_Table.end() ? nullptr : it->second;
  }

  // Starts fetching the ID's home bucket, the first its lookup reads, through the table's own bucket
  // accessor (which reads no bucket). Under the table's lock, as any use of it.
  // Forced inline: the compiler takes a call whose only effect is a prefetch for one without effect and
  // drops it before inlining, so an out-of-line call fetched nothing.
  __attribute__((always_inline)) void PrefetchHomeBucket(int32_t instanceID) const {
    const size_t home = InstanceIDHash()(instanceID) & (m_Table.bucket_count() - 1);
    __builtin_prefetch(&*m_Table.begin(home));
  }

  // Bucket order; empty and deleted buckets are skipped.
  Iterator Begin() const { return m_Table.begin(); }
  Iterator End() const { return m_Table.end(); }

  size_t Size() const { return m_Table.size(); }
  // Counts the removals: while it is unchanged, an ID found earlier still maps to the object it did
  // (an insertion never replaces an entry). Readable without the table's lock, so that a caller may
  // keep a lookup's result for as long as the count stays.
  uint32_t ErasureCount() const { return m_Erasures.load(std::memory_order_acquire); }
  size_t BucketCount() const { return m_Table.bucket_count(); }

 private:
  static bool IsSentinel(int32_t instanceID) { return instanceID == kEmptyKey || instanceID == kDeletedKey; }

  InstanceIDMapBuckets m_Buckets;  // before the table, which keeps a pointer to it
  Table m_Table;
  std::atomic<uint32_t> m_Erasures{0};
};
