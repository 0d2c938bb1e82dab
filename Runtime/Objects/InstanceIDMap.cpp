#include "Runtime/Objects/InstanceIDMap.h"

#include <cassert>

#include "Runtime/Objects/Object.h"

InstanceIDMap::InstanceIDMap(size_t bucketCount)
    : m_Table(bucketCount / 2 - 1, InstanceIDHash(), std::equal_to<int32_t>(), Table::allocator_type(&m_Buckets)) {
  // The table sizes itself for an expected entry count: one less than half the buckets gives exactly
  // bucketCount buckets at its maximum load of one half.
  assert(bucketCount >= kMinBucketCount && (bucketCount & (bucketCount - 1)) == 0);
  m_Table.set_empty_key(kEmptyKey);
  m_Table.set_deleted_key(kDeletedKey);
  assert(m_Table.bucket_count() == bucketCount);
}

bool InstanceIDMap::Insert(Object* object) { return Insert(object->GetInstanceID(), object); }

bool InstanceIDMap::Insert(int32_t instanceID, Object* object) {
  assert(!IsSentinel(instanceID) && instanceID != 0);
  return m_Table.insert(Table::value_type(instanceID, object)).second;
}

namespace {

// While it lives, the bucket allocator keeps the first array a rebuild frees for the caller.
struct HoldFrees {
  HoldFrees(InstanceIDMapBuckets& buckets, void*& retired) : buckets(buckets), retired(retired) {
    buckets.holdFrees = true;
  }
  ~HoldFrees() {
    buckets.holdFrees = false;
    retired = buckets.retired;
    buckets.retired = nullptr;
  }
  InstanceIDMapBuckets& buckets;
  void*& retired;
};

}  // namespace

bool InstanceIDMap::Insert(int32_t instanceID, Object* object, void*& retired) {
  assert(!IsSentinel(instanceID) && instanceID != 0);
  // A shrink leaves the live entries under a fifth of the buckets, so one insertion never rebuilds
  // twice; were it to, the allocator would free every array after the first it keeps.
  HoldFrees hold(m_Buckets, retired);
  return m_Table.insert(Table::value_type(instanceID, object)).second;
}

void InstanceIDMap::Reserve(size_t count, void*& retired) {
  // A due shrink and the growth may both rebuild: the larger array, freed first, is the one kept; the
  // second is at most the size the shrink chose.
  HoldFrees hold(m_Buckets, retired);
  m_Table.resize(m_Table.size() + count);
}

void InstanceIDMap::FreeRetired(void* retired) {
  if (retired != nullptr) Table::allocator_type().deallocate(static_cast<Table::value_type*>(retired), 0);
}

bool InstanceIDMap::Erase(int32_t instanceID, const Object* object) {
  if (IsSentinel(instanceID)) return false;
  Table::iterator it = m_Table.find(instanceID);
  if (it == m_Table.end() || it->second != object) return false;
  m_Table.erase(it);
  m_Erasures.fetch_add(1, std::memory_order_release);
  return true;
}

bool InstanceIDMap::Erase(int32_t instanceID) {
  if (IsSentinel(instanceID)) return false;
  if (m_Table.erase(instanceID) == 0) return false;
  m_Erasures.fetch_add(1, std::memory_order_release);
  return true;
}
