#include "Runtime/Objects/InstanceIDMap.h"

#include <cassert>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"

namespace {

// The sizing rules: a table is rebuilt before it is more than half full (deleted buckets counted, as
// they lengthen probes like entries) and, once erasures happened, when under a fifth of it is live.
constexpr size_t kSmallestTable = 4;
size_t EnlargeThreshold(size_t buckets) { return buckets / 2; }
size_t ShrinkThreshold(size_t buckets) { return buckets / 5; }

// The fewest buckets, a power of two and at least wanted, that hold count entries under half full.
size_t BucketsFor(size_t count, size_t wanted) {
  size_t buckets = kSmallestTable;
  while (buckets < wanted || count >= EnlargeThreshold(buckets)) buckets *= 2;
  return buckets;
}

InstanceIDMap::Bucket* AllocateBuckets(size_t count) {
  void* memory = AllocateWithLabel(count * sizeof(InstanceIDMap::Bucket), 16, kMemSTL, 0, __FILE__, __LINE__);
  if (memory == nullptr) return nullptr;  // reported by the manager
  auto* buckets = static_cast<InstanceIDMap::Bucket*>(memory);
  for (size_t i = 0; i < count; ++i) new (&buckets[i]) InstanceIDMap::Bucket(InstanceIDMap::kEmptyKey, nullptr);
  return buckets;
}

}  // namespace

InstanceIDMap::InstanceIDMap(size_t bucketCount) : m_Buckets(AllocateBuckets(bucketCount)), m_Mask(bucketCount - 1) {
  assert(bucketCount >= kMinBucketCount && (bucketCount & (bucketCount - 1)) == 0);
  // Without its first array the map cannot hold anything; there is no smaller useful state.
  if (m_Buckets == nullptr) throw std::bad_alloc();
}

InstanceIDMap::~InstanceIDMap() { FreeRetired(m_Buckets); }

bool InstanceIDMap::Insert(Object* object) { return Insert(object->GetInstanceID(), object); }

void InstanceIDMap::FreeRetired(void* retired) {
  if (retired != nullptr) FreeWithLabel(retired, kMemSTL);
}

bool InstanceIDMap::InsertKeeping(int32_t instanceID, Object* object, void** retired) {
  assert(!IsSentinel(instanceID) && instanceID != 0);
  // A shrink leaves the live entries under a fifth of the buckets, so one insertion never rebuilds
  // twice; were it to, every array after the first kept would be freed at once.
  if (retired != nullptr) *retired = nullptr;
  MakeRoom(1, retired);
  size_t target = BucketCount();
  for (size_t i = HomeOf(instanceID);; i = (i + 1) & m_Mask) {
    const int32_t key = m_Buckets[i].first;
    if (key == instanceID) return false;
    if (key == kEmptyKey) {
      if (target == BucketCount()) {
        // Only a rebuild that failed for want of memory lets the table fill up: the last empty bucket
        // stays, so that every probe still ends.
        if (m_Live + m_Deleted + 1 >= BucketCount()) return false;
        target = i;
      }
      break;
    }
    if (key == kDeletedKey && target == BucketCount()) target = i;
  }
  if (m_Buckets[target].first == kDeletedKey) --m_Deleted;
  m_Buckets[target] = Bucket(instanceID, object);
  ++m_Live;
  return true;
}

void InstanceIDMap::Reserve(size_t count, void*& retired) {
  retired = nullptr;
  const size_t wanted = m_Live + count;
  if (m_ConsiderShrink || wanted == 0) MaybeShrink(&retired);
  if (wanted > m_Live + m_Deleted) MakeRoom(wanted - (m_Live + m_Deleted), &retired);
}

bool InstanceIDMap::Erase(int32_t instanceID, const Object* object) {
  if (IsSentinel(instanceID)) return false;
  const size_t index = FindIndex(instanceID);
  if (index == BucketCount() || m_Buckets[index].second != object) return false;
  EraseAt(index);
  return true;
}

bool InstanceIDMap::Erase(int32_t instanceID) {
  if (IsSentinel(instanceID)) return false;
  const size_t index = FindIndex(instanceID);
  if (index == BucketCount()) return false;
  EraseAt(index);
  return true;
}

void InstanceIDMap::EraseAt(size_t index) {
  // A bucket must stay deleted only while the probe path of an entry further on runs through it: an
  // entry of the same run of used buckets whose home lies at or before it. Otherwise it becomes empty,
  // and so do the deleted buckets just before it, which nothing further on needs any longer either
  // (the run ends here now). Entries never move, so a walk over the buckets may erase what it visits.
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
  m_Erasures.fetch_add(1, std::memory_order_release);
}

bool InstanceIDMap::ProbePathRunsThrough(size_t index) const {
  // The run is short at the loads the table keeps (a few buckets); the table always has an empty one.
  for (size_t i = (index + 1) & m_Mask, distance = 1;; i = (i + 1) & m_Mask, ++distance) {
    const int32_t key = m_Buckets[i].first;
    if (key == kEmptyKey) return false;
    if (key != kDeletedKey && ((i - HomeOf(key)) & m_Mask) >= distance) return true;
  }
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
    size_t j = InstanceIDHash()(key) & mask;
    while (buckets[j].first != kEmptyKey) j = (j + 1) & mask;
    buckets[j] = m_Buckets[i];
  }
  Bucket* old = m_Buckets;
  m_Buckets = buckets;
  m_Mask = mask;
  m_Deleted = 0;
  m_ConsiderShrink = false;
  if (retired != nullptr && *retired == nullptr)
    *retired = old;
  else
    FreeRetired(old);
}
