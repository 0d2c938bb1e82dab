#pragma once
// Brings the engine's job system up for one test and down again, as if on a device with the given
// number of processors, so that every test starts from fresh free lists and no thread outlives it.
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"
#include "Runtime/Foundation/Jobs/JobRecords.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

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

// Jobs for a warm-up that leaves the free lists warm for a test's rounds: past what the record caches
// of the engine's workers and of this thread can keep out of the lists (the threads that let go of
// groups are mostly workers, which then keep them), by margin, and never fewer than floor.
inline int WarmUpJobCount(int margin, int floor) {
  const int cached = (GetJobWorkerThreadCount() + 1) * kJobRecordsCachedPerThread;
  return cached + margin > floor ? cached + margin : floor;
}

// Keeps every worker of the background workers busy until their system starts shutting down, so that
// whatever is scheduled meanwhile is still queued when Stop comes. The first worker is joined first and
// its quit signal follows the system's quit mode, so every held worker ends without taking another job.
struct BackgroundWorkerHold {
  explicit BackgroundWorkerHold(BackgroundWorkers& workers) : system(workers.GetJobSystem()) {
    const int count = system->GetWorkerCount();
    for (int i = 0; i < count; ++i) workers.ScheduleJob(&Hold, this);
    while (started.load() < count) Thread::Sleep(0.001);
  }
  static void Hold(void* data) {
    BackgroundWorkerHold& hold = *static_cast<BackgroundWorkerHold*>(data);
    hold.started.fetch_add(1);
    while (!hold.system->GetWorker(0).IsQuitSignaled()) Thread::Sleep(0.001);
  }
  JobSystem* system;
  std::atomic<int> started{0};
};
