#pragma once
// The map from instance ID to live object. Every lookup of an object reference ends here, so it is an
// open-addressing table with one flat bucket array: one hash, a few probes and no allocation per find.
//
// No lock of its own: the global map is guarded by the object-registry lock (Object.h).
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

class InstanceIDMap {
 public:
  using Table = google::dense_hash_map<int32_t, Object*, InstanceIDHash, std::equal_to<int32_t>,
                                       SparseHashAllocator<std::pair<const int32_t, Object*>, kMemSTL>>;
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

  // Enters (the object's instance ID, object). An ID already present keeps its first object; false then.
  bool Insert(Object* object);
  bool Insert(int32_t instanceID, Object* object);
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

  // Bucket order; empty and deleted buckets are skipped.
  Iterator Begin() const { return m_Table.begin(); }
  Iterator End() const { return m_Table.end(); }

  size_t Size() const { return m_Table.size(); }
  size_t BucketCount() const { return m_Table.bucket_count(); }

 private:
  static bool IsSentinel(int32_t instanceID) { return instanceID == kEmptyKey || instanceID == kDeletedKey; }

  Table m_Table;
};
