#pragma once
// Brings the engine's job system up for one test and down again, as if on a device with the given
// number of processors, so that every test starts from fresh free lists and no thread outlives it.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

struct ScopedJobSystem {
  explicit ScopedJobSystem(int processorCount) { CreateJobSystem(processorCount); }
  ~ScopedJobSystem() {
    // The background workers share the free lists, so they stop first.
    GetBackgroundWorkers().Stop();
    DestroyJobSystem();
  }
};

// Live allocations of every allocator: job groups and records are never freed while a job system runs,
// so any allocation made by scheduling shows up here.
inline long LiveAllocationCount() {
  MemoryManager& manager = GetMemoryManager();
  long count = manager.GetFallbackAllocator()->GetNumberOfAllocations();
  for (int i = 0; i < manager.GetAllocatorCount(); ++i) count += manager.GetAllocatorAt(i)->GetNumberOfAllocations();
  return count;
}
