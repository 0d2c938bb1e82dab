#include "Runtime/Director/PlayablePortPool.h"

#include <new>

#include "Runtime/Foundation/Concurrency/LockFreeStack.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace {

// Each thread keeps a few idle storages per class of its own, so that a release followed by an acquire
// on the same thread (a connection made, a node replaced) takes no atomic step on the shared lists.
// Past kCachedPerClass a release goes to the shared list, and an empty cache takes from it.
constexpr int32_t kCachedPerClass = 8;

struct ThreadPortCache {
  PlayablePortStorage* heads[PlayablePortPool::kSizeClassCount] = {};
  int32_t counts[PlayablePortPool::kSizeClassCount] = {};
  // This thread's share of the in-use counts: written by the owner only (no read-modify-write), read by
  // GetCounters under the registry lock, folded into the shared counts when the thread ends.
  std::atomic<int32_t> inUse[PlayablePortPool::kSizeClassCount] = {};
  ThreadPortCache* nextCache = nullptr;
  bool registered = false;

  ~ThreadPortCache();
  void Register();
  // Hands every cached storage to the shared lists (or frees them when the pool is gone).
  void Flush();
};

struct PoolState {
  float reserveFactor = 1.0f;
  std::atomic<uint32_t> refillNeeded{0};
  std::atomic<int32_t> created[PlayablePortPool::kSizeClassCount] = {};
  std::atomic<int32_t> inUse[PlayablePortPool::kSizeClassCount] = {};
  LockFreeStack* freeLists[PlayablePortPool::kSizeClassCount] = {};
};
PoolState gPool;

// The caches of live threads, so that Destroy finds the storages parked in them.
Mutex& CacheRegistryMutex() {
  static Mutex mutex;
  return mutex;
}
ThreadPortCache* gCaches = nullptr;

thread_local ThreadPortCache tCache;

// The link word is the shared lists' too, where a stale popper may still read it: always atomic.
PlayablePortStorage* LinkOf(const PlayablePortStorage* storage) {
  return __atomic_load_n(&storage->freeListLink, __ATOMIC_RELAXED);
}
void SetLink(PlayablePortStorage* storage, PlayablePortStorage* next) {
  __atomic_store_n(&storage->freeListLink, next, __ATOMIC_RELAXED);
}

ThreadPortCache& CurrentCache() {
  if (!tCache.registered) tCache.Register();
  return tCache;
}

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

void SetRefillNeeded() {
  uint32_t seen = gPool.refillNeeded.load(std::memory_order_relaxed);
  while (seen != 1 && !gPool.refillNeeded.compare_exchange_weak(seen, 1, std::memory_order_relaxed)) {
  }
}

void ThreadPortCache::Register() {
  Mutex::AutoLock lock(CacheRegistryMutex());
  nextCache = gCaches;
  gCaches = this;
  registered = true;
}

void ThreadPortCache::Flush() {
  for (int c = 0; c < PlayablePortPool::kSizeClassCount; ++c) {
    PlayablePortStorage* storage = heads[c];
    while (storage != nullptr) {
      PlayablePortStorage* next = LinkOf(storage);
      if (gPool.freeLists[c] != nullptr) {
        gPool.freeLists[c]->Push(AsNode(storage));
      } else {
        DeleteStorage(storage);
      }
      storage = next;
    }
    heads[c] = nullptr;
    counts[c] = 0;
  }
}

ThreadPortCache::~ThreadPortCache() {
  if (!registered) return;
  Mutex::AutoLock lock(CacheRegistryMutex());
  Flush();
  for (int c = 0; c < PlayablePortPool::kSizeClassCount; ++c)
    gPool.inUse[c].fetch_add(inUse[c].load(std::memory_order_relaxed), std::memory_order_relaxed);
  for (ThreadPortCache** link = &gCaches; *link != nullptr; link = &(*link)->nextCache) {
    if (*link != this) continue;
    *link = nextCache;
    break;
  }
  registered = false;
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

void PlayablePortPool::Destroy() {
  {
    // No other thread uses the pool any more: their parked storages are freed with the rest.
    Mutex::AutoLock lock(CacheRegistryMutex());
    for (ThreadPortCache* cache = gCaches; cache != nullptr; cache = cache->nextCache) cache->Flush();
  }
  for (int c = 0; c < kSizeClassCount; ++c) {
    LockFreeStack* list = gPool.freeLists[c];
    if (list == nullptr) continue;
    AtomicNode* node = list->PopAll();
    while (node != nullptr) {
      AtomicNode* next = node->LoadNext();
      DeleteStorage(AsStorage(node));
      node = next;
    }
    LockFreeStack::Destroy(list);
    gPool.freeLists[c] = nullptr;
  }
}

PlayablePortStorage* PlayablePortPool::Acquire(int sizeClass) {
  ThreadPortCache& cache = CurrentCache();
  PlayablePortStorage* storage = cache.heads[sizeClass];
  if (storage != nullptr) {
    cache.heads[sizeClass] = LinkOf(storage);
    --cache.counts[sizeClass];
  } else if (gPool.freeLists[sizeClass] != nullptr) {
    storage = AsStorage(gPool.freeLists[sizeClass]->Pop());
  }
  if (storage == nullptr) {
    storage = NewStorage(sizeClass);
    SetRefillNeeded();
  }
  cache.inUse[sizeClass].store(cache.inUse[sizeClass].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  storage->inputs.clear();
  storage->outputs.clear();
  return storage;
}

void PlayablePortPool::Release(PlayablePortStorage* storage) {
  if (storage == nullptr) return;
  const int sizeClass = storage->sizeClass;
  ThreadPortCache& cache = CurrentCache();
  cache.inUse[sizeClass].store(cache.inUse[sizeClass].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  // A node that outlives the pool (destroyed after the director's clean-up) frees its storage itself.
  if (!IsCreated()) {
    DeleteStorage(storage);
    return;
  }
  if (cache.counts[sizeClass] < kCachedPerClass) {
    SetLink(storage, cache.heads[sizeClass]);
    cache.heads[sizeClass] = storage;
    ++cache.counts[sizeClass];
    return;
  }
  gPool.freeLists[sizeClass]->Push(AsNode(storage));
}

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
    // Idle means on the shared list or in this (the main) thread's cache.
    if (created < 1 || gPool.freeLists[c] == nullptr || !gPool.freeLists[c]->IsEmpty() || tCache.counts[c] > 0) continue;
    const auto count = static_cast<int32_t>(static_cast<float>(created) * gPool.reserveFactor);
    for (int32_t i = 0; i < count; ++i) gPool.freeLists[c]->Push(AsNode(NewStorage(c)));
  }
  gPool.refillNeeded.store(0, std::memory_order_relaxed);
}

PlayablePortPool::Counters PlayablePortPool::GetCounters() {
  Counters counters{};
  Mutex::AutoLock lock(CacheRegistryMutex());
  for (int c = 0; c < kSizeClassCount; ++c) {
    counters.created[c] = gPool.created[c].load(std::memory_order_relaxed);
    counters.inUse[c] = gPool.inUse[c].load(std::memory_order_relaxed);
    for (const ThreadPortCache* cache = gCaches; cache != nullptr; cache = cache->nextCache)
      counters.inUse[c] += cache->inUse[c].load(std::memory_order_relaxed);
  }
  counters.refillNeeded = gPool.refillNeeded.load(std::memory_order_relaxed) != 0;
  return counters;
}
