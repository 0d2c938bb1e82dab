#include "Runtime/Objects/InstanceIDMap.h"

#include <cassert>
#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"

namespace {

constexpr size_t kSmallestTable = 4;

InstanceIDMap::Bucket* AllocateBuckets(size_t count) {
  void* memory = AllocateWithLabel(count * sizeof(InstanceIDMap::Bucket), 16, kMemSTL, 0, __FILE__, __LINE__);
  if (memory == nullptr) return nullptr;  // reported by the manager
  auto* buckets = static_cast<InstanceIDMap::Bucket*>(memory);
  for (size_t i = 0; i < count; ++i) new (&buckets[i]) InstanceIDMap::Bucket{InstanceIDMap::kEmptyKey, 0, nullptr};
  return buckets;
}

}  // namespace

size_t InstanceIDMap::BucketsFor(size_t count, size_t wanted) {
  size_t buckets = kSmallestTable;
  while (buckets < wanted || count >= EnlargeThreshold(buckets)) buckets *= 2;
  return buckets;
}

InstanceIDMap::InstanceIDMap(size_t bucketCount) : m_Buckets(AllocateBuckets(bucketCount)), m_Mask(bucketCount - 1) {
  static_assert(offsetof(InstanceIDMap, m_Live) == kRebuildOnlyBytes);
  assert(bucketCount >= kMinBucketCount && (bucketCount & (bucketCount - 1)) == 0);
  // Without its first array the map cannot hold anything; there is no smaller useful state.
  if (m_Buckets == nullptr) throw std::bad_alloc();
}

InstanceIDMap::~InstanceIDMap() { FreeRetired(m_Buckets); }

bool InstanceIDMap::Insert(Object* object) { return Insert(object->GetInstanceID(), object); }

void InstanceIDMap::FreeRetiredArray(void* retired) { FreeWithLabel(retired, kMemSTL); }

void InstanceIDMap::Reserve(size_t count, void*& retired) {
  retired = nullptr;
  const size_t wanted = m_Live + count;
  if (m_ConsiderShrink || wanted == 0) MaybeShrink(&retired);
  if (wanted > m_Live + m_Deleted) MakeRoom(wanted - (m_Live + m_Deleted), &retired);
}

void InstanceIDMap::MakeRoom(size_t delta, void** retired) {
  if (m_ConsiderShrink) MaybeShrink(retired);
  const size_t occupied = m_Live + m_Deleted;
  if (occupied + delta <= EnlargeThreshold(BucketCount())) return;
  const size_t needed = BucketsFor(occupied + delta, 0);
  if (needed <= BucketCount()) return;
  // Deleted buckets are dropped by the rebuild, so they count for whether to rebuild but not for the
  // size. When dropping them alone would do, the table still doubles unless that would leave it due
  // for a shrink: the next insertions would otherwise grow it at once.
  size_t resizeTo = BucketsFor(m_Live + delta, BucketCount());
  if (resizeTo < needed && m_Live + delta >= ShrinkThreshold(resizeTo * 2)) resizeTo *= 2;
  Rebuild(resizeTo, retired);
}

bool InstanceIDMap::MaybeShrink(void** retired) {
  bool shrunk = false;
  if (m_Live < ShrinkThreshold(BucketCount()) && BucketCount() > kMinBucketCount) {
    size_t buckets = BucketCount() / 2;
    while (buckets > kMinBucketCount && m_Live * 5 < buckets) buckets /= 2;
    Rebuild(buckets, retired);
    shrunk = true;
  }
  m_ConsiderShrink = false;
  return shrunk;
}

void InstanceIDMap::Rebuild(size_t bucketCount, void** retired) {
  const size_t count = BucketsFor(m_Live, bucketCount);
  // The new array is made before the old one is freed either way, so the label's peak is the same
  // whether or not the caller frees the old one later.
  Bucket* buckets = AllocateBuckets(count);
  if (buckets == nullptr) return;  // the old array still holds everything
  const size_t mask = count - 1;
  for (size_t i = 0; i <= m_Mask; ++i) {
    const int32_t key = m_Buckets[i].first;
    if (IsSentinel(key)) continue;
    size_t j = m_Buckets[i].hash & mask;
    while (buckets[j].first != kEmptyKey) j = (j + 1) & mask;
    buckets[j] = m_Buckets[i];
  }
  Bucket* old = m_Buckets;
  // Atomic stores for the prefetch that reads both without the lock (PrefetchForInsertion).
  __atomic_store_n(&m_Buckets, buckets, __ATOMIC_RELAXED);
  __atomic_store_n(&m_Mask, mask, __ATOMIC_RELAXED);
  m_Deleted = 0;
  m_ConsiderShrink = false;
  if (retired != nullptr && *retired == nullptr)
    *retired = old;
  else
    FreeRetired(old);
}
