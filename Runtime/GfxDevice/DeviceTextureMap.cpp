/*
 * A hash table from texture IDs to pointers, in one bucket array with open addressing. Probe
 * strides grow by one and wrap by mask, so the bucket count must be a power of two. Set keeps at
 * most half the buckets live or deleted, which guarantees the empty bucket that ends each probe.
 * The map frees its buckets but not the values.
 */
#include "Runtime/GfxDevice/DeviceTextureMap.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

DeviceTextureMap* gMap = nullptr;

}  // namespace

DeviceTextureMap::DeviceTextureMap() { Rehash(kMinBuckets); }

DeviceTextureMap::~DeviceTextureMap() { FreeWithLabel(m_Buckets, kMemRenderer); }

void DeviceTextureMap::Rehash(size_t bucketCount) {
  Bucket* old = m_Buckets;
  const size_t oldCount = m_BucketCount;
  m_Buckets = static_cast<Bucket*>(
      AllocateWithLabel(bucketCount * sizeof(Bucket), alignof(Bucket), kMemRenderer, 0, __FILE__, __LINE__));
  m_BucketCount = bucketCount;
  for (size_t i = 0; i < bucketCount; ++i) m_Buckets[i] = {kEmptyKey, nullptr};
  m_Count = 0;
  m_Deleted = 0;
  const size_t mask = bucketCount - 1;
  for (size_t i = 0; i < oldCount; ++i) {
    // Leaves out empty and deleted buckets alike, so a rehash at the same size clears out
    // deletions.
    if (old[i].key >= kDeletedKey) continue;
    size_t index = Hash(old[i].key) & mask;
    for (size_t probe = 1; m_Buckets[index].key != kEmptyKey; ++probe) index = (index + probe) & mask;
    m_Buckets[index] = old[i];
    ++m_Count;
  }
  if (old != nullptr) FreeWithLabel(old, kMemRenderer);
}

bool DeviceTextureMap::Set(TextureID texture, void* value) {
  if (texture >= kDeletedKey) return false;
  const size_t mask = m_BucketCount - 1;
  size_t index = Hash(texture) & mask;
  size_t reusable = SIZE_MAX;
  for (size_t probe = 1;; ++probe) {
    Bucket& bucket = m_Buckets[index];
    if (bucket.key == texture) {
      bucket.value = value;
      return true;
    }
    // The probe goes on past a deleted bucket, because the key may sit further along and would
    // otherwise be stored twice.
    if (bucket.key == kDeletedKey && reusable == SIZE_MAX) reusable = index;
    if (bucket.key == kEmptyKey) break;
    index = (index + probe) & mask;
  }
  if (reusable != SIZE_MAX) {
    m_Buckets[reusable] = {texture, value};
    --m_Deleted;
    ++m_Count;
    return true;
  }
  // A new bucket is taken: keep at most half of them in use.
  if ((m_Count + m_Deleted + 1) * 2 > m_BucketCount) {
    // With 1024 buckets and 512 taken, 300 live entries double the table, while 100 live ones only
    // get a rehash at 1024.
    Rehash(m_Count + 1 > m_BucketCount / 4 ? m_BucketCount * 2 : m_BucketCount);
    return Set(texture, value);
  }
  m_Buckets[index] = {texture, value};
  ++m_Count;
  return true;
}

bool DeviceTextureMap::Erase(TextureID texture) {
  if (texture >= kDeletedKey) return false;
  const size_t mask = m_BucketCount - 1;
  size_t index = Hash(texture) & mask;
  for (size_t probe = 1;; ++probe) {
    Bucket& bucket = m_Buckets[index];
    if (bucket.key == kEmptyKey) return false;
    if (bucket.key == texture) {
      // Marking the bucket empty instead would cut off keys that were placed beyond it.
      bucket = {kDeletedKey, nullptr};
      --m_Count;
      ++m_Deleted;
      break;
    }
    index = (index + probe) & mask;
  }
  if (m_BucketCount > kMinBuckets && m_Count * 5 < m_BucketCount) {
    // For example, 204 live entries in 1024 buckets shrink to 512, still leaving room for the next
    // insert.
    size_t buckets = m_BucketCount;
    while (buckets > kMinBuckets && m_Count * 5 < buckets && (m_Count + 1) * 2 <= buckets / 2) buckets /= 2;
    Rehash(buckets);
  }
  return true;
}

void DeviceTextureMap::Clear() {
  FreeWithLabel(m_Buckets, kMemRenderer);
  // Rehash must see no old buckets here, or it would read and free the released array.
  m_Buckets = nullptr;
  m_BucketCount = 0;
  Rehash(kMinBuckets);
}

DeviceTextureMap& GetDeviceTextureMap() {
  if (gMap == nullptr) gMap = NewObjectWithLabel<DeviceTextureMap>(kMemRenderer, __FILE__, __LINE__);
  return *gMap;
}

void DestroyDeviceTextureMap() {
  if (gMap != nullptr) DeleteObjectWithLabel(gMap, kMemRenderer);
  gMap = nullptr;
}
