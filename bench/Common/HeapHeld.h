#pragma once
// What the engine's allocators hold, bytes and blocks added together: a benchmark takes it before and after
// its warm frames and fails when the frames kept anything.
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Every registered allocator; with the fallback allocator too when asked.
inline int64_t HeapHeld(bool withFallback = false) {
  MemoryManager& memory = GetMemoryManager();
  int64_t total = 0;
  if (withFallback)
    total += static_cast<int64_t>(memory.GetFallbackAllocator()->GetAllocatedMemorySize()) +
             memory.GetFallbackAllocator()->GetNumberOfAllocations();
  for (int i = 0; i < memory.GetAllocatorCount(); ++i)
    total += static_cast<int64_t>(memory.GetAllocatorAt(i)->GetAllocatedMemorySize()) +
             memory.GetAllocatorAt(i)->GetNumberOfAllocations();
  return total;
}
