#include "Runtime/Foundation/Containers/MemoryPoolList.h"

#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"

namespace {

using MemoryPoolVector = std::vector<MemoryPool*, LabelledStlAllocator<MemoryPool*, kMemPoolAlloc>>;
// Start-up and shutdown only, on the main thread: no lock.
MemoryPoolVector* gMemoryPools = nullptr;

const StaticInitRegistrar gMemoryPoolListRegistrar([](void*) { CreateMemoryPoolList(); },
                                                   [](void*) { DestroyMemoryPoolList(); }, 0, nullptr);

}  // namespace

void CreateMemoryPoolList() {
  if (gMemoryPools == nullptr) gMemoryPools = NewObjectWithLabel<MemoryPoolVector>(kMemPoolAlloc, __FILE__, __LINE__);
}

void DestroyMemoryPoolList() {
  if (gMemoryPools == nullptr) return;
  for (MemoryPool* pool : *gMemoryPools) DeleteObjectWithLabel(pool, kMemPoolAlloc);
  DeleteObjectWithLabel(gMemoryPools, kMemPoolAlloc);
  gMemoryPools = nullptr;
}

void RegisterMemoryPool(MemoryPool* pool) {
  CreateMemoryPoolList();
  gMemoryPools->push_back(pool);
}

int GetRegisteredMemoryPoolCount() {
  return gMemoryPools == nullptr ? 0 : static_cast<int>(gMemoryPools->size());
}
