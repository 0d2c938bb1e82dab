#include "Runtime/Objects/ShardedInstanceIDMap.h"

#include "Runtime/Objects/Object.h"

void ShardedInstanceIDMap::LockAllShards() {
  for (Shard& shard : m_Shards) shard.lock.Lock();
}

void ShardedInstanceIDMap::UnlockAllShards() {
  for (int i = kShardCount - 1; i >= 0; --i) m_Shards[i].lock.Unlock();
}

bool ShardedInstanceIDMap::Insert(Object* object) { return Insert(object->GetInstanceID(), object); }

void ShardedInstanceIDMap::Reserve(Batch& batch) {
  for (int i = 0; i < kShardCount; ++i)
    if (batch.counts[i] != 0) m_Shards[i].map.Reserve(batch.counts[i], batch.retired[i]);
}

void ShardedInstanceIDMap::FreeRetired(Batch& batch) {
  for (void*& retired : batch.retired) {
    InstanceIDMap::FreeRetired(retired);
    retired = nullptr;
  }
}

ShardedInstanceIDMap::Iterator ShardedInstanceIDMap::Begin() const {
  Iterator it(this, 0, m_Shards[0].map.Begin());
  it.SkipFinishedShards();
  return it;
}

ShardedInstanceIDMap::Iterator ShardedInstanceIDMap::Find(int32_t instanceID) const {
  const size_t index = ShardIndex(instanceID);
  const InstanceIDMap& map = m_Shards[index].map;
  const InstanceIDMap::Iterator found = map.Find(instanceID);
  return found == map.End() ? End() : Iterator(this, static_cast<int>(index), found);
}

size_t ShardedInstanceIDMap::Size() const {
  size_t size = 0;
  for (const Shard& shard : m_Shards) size += shard.map.Size();
  return size;
}

size_t ShardedInstanceIDMap::BucketCount() const {
  size_t buckets = 0;
  for (const Shard& shard : m_Shards) buckets += shard.map.BucketCount();
  return buckets;
}
