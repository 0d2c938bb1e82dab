/*
 * Recycles port storages through one lock-free free list per size class. Acquire pops a storage
 * or, when the list is empty, allocates one and raises the refill flag; Release pushes it back,
 * and Grow trades a storage for one of the next class. Refill answers the flag by stocking empty
 * lists ahead of demand. Create must run before any of these, as the lists are null until then.
 */
#include "Runtime/Player/PlayablePortPool.h"

#include <new>

#include "Runtime/Foundation/Concurrency/LockFreeStack.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

struct PoolState {
  float reserveFactor = 1.0f;
  std::atomic<uint32_t> refillNeeded{0};
  std::atomic<int32_t> created[PlayablePortPool::kSizeClassCount] = {};
  std::atomic<int32_t> inUse[PlayablePortPool::kSizeClassCount] = {};
  LockFreeStack* freeLists[PlayablePortPool::kSizeClassCount] = {};
};
PoolState gPool;

// The node is the storage's own address, so pooling needs no separate node; the port arrays stay
// constructed meanwhile, and the link must not overlap them or sizeClass.
AtomicNode* AsNode(PlayablePortStorage* storage) { return reinterpret_cast<AtomicNode*>(storage); }
PlayablePortStorage* AsStorage(AtomicNode* node) { return reinterpret_cast<PlayablePortStorage*>(node); }

PlayablePortStorage* NewStorage(int sizeClass) {
  void* p = NewWithLabel(sizeof(PlayablePortStorage), kMemDirector, alignof(PlayablePortStorage), __FILE__, __LINE__);
  auto* storage = new (p) PlayablePortStorage();
  storage->sizeClass = sizeClass;
  storage->inputs.reserve(PlayablePortPool::CapacityOfClass(sizeClass));
  storage->outputs.reserve(PlayablePortPool::CapacityOfClass(sizeClass));
  gPool.created[sizeClass].fetch_add(1, std::memory_order_relaxed);
  return storage;
}

void DeleteStorage(PlayablePortStorage* storage) {
  storage->~PlayablePortStorage();
  FreeWithLabel(storage, kMemDirector);
}

// A failed exchange reloads the value seen, so the loop ends once any thread has set the flag.
void SetRefillNeeded() {
  uint32_t seen = gPool.refillNeeded.load(std::memory_order_relaxed);
  while (seen != 1 && !gPool.refillNeeded.compare_exchange_weak(seen, 1, std::memory_order_relaxed)) {
  }
}

}  // namespace

void PlayablePortPool::Create() {
  if (IsCreated()) return;
  gPool.reserveFactor = 1.0f;
  gPool.refillNeeded.store(0, std::memory_order_relaxed);
  for (int c = 0; c < kSizeClassCount; ++c) {
    gPool.created[c].store(0, std::memory_order_relaxed);
    gPool.inUse[c].store(0, std::memory_order_relaxed);
    gPool.freeLists[c] = LockFreeStack::Create();
  }
}

bool PlayablePortPool::IsCreated() { return gPool.freeLists[0] != nullptr; }

// Deletes only what is on the free lists: a storage still held must be released first.
void PlayablePortPool::Destroy() {
  for (int c = 0; c < kSizeClassCount; ++c) {
    LockFreeStack* list = gPool.freeLists[c];
    if (list == nullptr) continue;
    AtomicNode* node = list->PopAll();
    while (node != nullptr) {
      // Read before the delete, since the link lives in the storage's memory.
      AtomicNode* next = node->LoadNext();
      DeleteStorage(AsStorage(node));
      node = next;
    }
    LockFreeStack::Destroy(list);
    gPool.freeLists[c] = nullptr;
  }
}

PlayablePortStorage* PlayablePortPool::Acquire(int sizeClass) {
  PlayablePortStorage* storage = AsStorage(gPool.freeLists[sizeClass]->Pop());
  if (storage == nullptr) {
    storage = NewStorage(sizeClass);
    SetRefillNeeded();
  }
  gPool.inUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
  // Release leaves the old ports in place, so they are dropped here.
  storage->inputs.clear();
  storage->outputs.clear();
  return storage;
}

void PlayablePortPool::Release(PlayablePortStorage* storage) {
  if (storage == nullptr) return;
  // Counted before the push: afterwards another thread may already own the storage.
  gPool.inUse[storage->sizeClass].fetch_sub(1, std::memory_order_relaxed);
  gPool.freeLists[storage->sizeClass]->Push(AsNode(storage));
}

// The caller must go on with the returned pointer: below the top class the old storage has gone
// back to its list. In the top class the same storage returns with larger reserves.
PlayablePortStorage* PlayablePortPool::Grow(PlayablePortStorage* storage) {
  if (storage->sizeClass + 1 >= kSizeClassCount) {
    storage->inputs.reserve(storage->inputs.capacity() * 2);
    storage->outputs.reserve(storage->outputs.capacity() * 2);
    return storage;
  }
  PlayablePortStorage* grown = Acquire(storage->sizeClass + 1);
  grown->inputs.assign(storage->inputs.begin(), storage->inputs.end());
  grown->outputs.assign(storage->outputs.begin(), storage->outputs.end());
  Release(storage);
  return grown;
}

void PlayablePortPool::Refill() {
  if (gPool.refillNeeded.load(std::memory_order_relaxed) == 0) return;
  for (int c = 0; c < kSizeClassCount; ++c) {
    const int32_t created = gPool.created[c].load(std::memory_order_relaxed);
    if (created < 1 || !gPool.freeLists[c]->IsEmpty()) continue;
    // With four storages created and a factor of 1, four more are pushed and the created count
    // becomes eight. Classes never used, or with a free storage left, were skipped above.
    const auto count = static_cast<int32_t>(static_cast<float>(created) * gPool.reserveFactor);
    for (int32_t i = 0; i < count; ++i) gPool.freeLists[c]->Push(AsNode(NewStorage(c)));
  }
  gPool.refillNeeded.store(0, std::memory_order_relaxed);
}

PlayablePortPool::Counters PlayablePortPool::GetCounters() {
  Counters counters{};
  for (int c = 0; c < kSizeClassCount; ++c) {
    counters.created[c] = gPool.created[c].load(std::memory_order_relaxed);
    counters.inUse[c] = gPool.inUse[c].load(std::memory_order_relaxed);
  }
  counters.refillNeeded = gPool.refillNeeded.load(std::memory_order_relaxed) != 0;
  return counters;
}
