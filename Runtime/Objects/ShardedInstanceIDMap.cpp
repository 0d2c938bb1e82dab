#include "Runtime/Objects/ShardedInstanceIDMap.h"

#include <sched.h>

#include <cstddef>

#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Objects/Object.h"

// The map's array and mask end the line the bias's fields begin; its counts begin the next.
static_assert(offsetof(ShardedInstanceIDMap::Shard, map) + InstanceIDMap::kRebuildOnlyBytes == 128);

namespace {

void WaitUntilOwnerIsOut(const ShardedInstanceIDMap::Shard& shard) {
  int pause = 1;
  while (shard.ownerInside.load(std::memory_order_acquire) != 0) {
    if (pause < 4096) {
      for (int i = 0; i < pause; ++i) SpinWaitHint();
      pause *= 2;
    } else {
      sched_yield();
    }
  }
}

// Under the shard's lock, with its bias cleared and the barrier passed.
void AfterRevoking(ShardedInstanceIDMap::Shard& shard) {
  WaitUntilOwnerIsOut(shard);
  if (shard.runToBiasShift < ShardedInstanceIDMap::kLastRunToBiasShift) ++shard.runToBiasShift;
  shard.takerRun = 0;
}

}  // namespace

// The owner's release of its inside mark orders its steps before a revoker's, which the thread
// sanitizer sees: the bias may be taken under it too.
bool ShardedInstanceIDMap::CanBias() { return CanIssueProcessBarrier(); }

void ShardedInstanceIDMap::Shard::RevokeBias() {
  biasedTo.store(0, std::memory_order_relaxed);
  // The owner's mark of being inside is then seen here, or the owner sees its bias gone.
  IssueProcessBarrier();
  AfterRevoking(*this);
}

void ShardedInstanceIDMap::Shard::TryBias() {
  takerRun = 0;
  const uintptr_t self = ThreadToken();
  if ((owner != 0 && owner != self) || !CanBias()) return;
  owner = self;
  biasedTo.store(self, std::memory_order_release);
}

void ShardedInstanceIDMap::LockAllShards() {
  static_assert(kShardCount <= 64, "the shards whose bias was taken away are one bit each");
  const uintptr_t self = ThreadToken();
  uint64_t revoked = 0;
  for (int i = 0; i < kShardCount; ++i) {
    Shard& shard = m_Shards[i];
    shard.lock.Lock();
    const uintptr_t biased = shard.biasedTo.load(std::memory_order_relaxed);
    if (biased != 0 && biased != self) {
      shard.biasedTo.store(0, std::memory_order_relaxed);
      revoked |= uint64_t{1} << i;
    }
  }
  // One barrier for every bias taken away; a bias of the caller's own stays, as the caller is here.
  if (revoked == 0) return;
  // The owner's mark of being inside is then seen here, or the owner sees its bias gone.
  IssueProcessBarrier();
  for (int i = 0; i < kShardCount; ++i)
    if ((revoked >> i) & 1) AfterRevoking(m_Shards[i]);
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
