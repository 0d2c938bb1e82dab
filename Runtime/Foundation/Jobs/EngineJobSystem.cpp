// The engine's own job system: one per process, made at start-up with a worker per processor but one.
#include <algorithm>
#include <cassert>

#include "Runtime/Foundation/Jobs/JobRecords.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

constexpr int32_t kMaxJobWorkers = 128;

std::atomic<JobSystem*> gJobSystem{nullptr};

}  // namespace

int32_t ComputeJobWorkerCount(int32_t processorCount) {
  return std::clamp(processorCount - 1, 0, kMaxJobWorkers);
}

void CreateJobSystem() { CreateJobSystem(GetProcessorCount()); }

void CreateJobSystem(int32_t processorCount) {
  assert(gJobSystem.load() == nullptr && "the job system exists already");
  CreateJobRecordLists();
  const int32_t workers = ComputeJobWorkerCount(processorCount);
  // Every worker's cache and the main thread's full (two batches each), and two batches in flight.
  ReserveJobRecords(2 * (workers + 1) + 2);
  JobSystem* system = NewObjectWithLabel<JobSystem>(kMemThread, __FILE__, __LINE__, workers, -1, 3, "Orvex Job System",
                                                    "Worker Thread");
  assert(system != nullptr);
  // The main thread is the one thread that sleeps on groups; making its waiter now keeps a wait in the
  // middle of a frame from allocating.
  if (Thread::CurrentThreadIsMainThread()) GetThreadJobWaiter();
  gJobSystem.store(system, std::memory_order_release);
}

void DestroyJobSystem() {
  JobSystem* system = gJobSystem.exchange(nullptr, std::memory_order_acq_rel);
  if (system == nullptr) return;
  DeleteObjectWithLabel(system, kMemThread);
  DestroyJobRecordLists();
}

JobSystem* GetJobSystem() { return gJobSystem.load(std::memory_order_acquire); }

bool IsJobSystemCreated() { return GetJobSystem() != nullptr; }

int32_t GetJobWorkerThreadCount() {
  JobSystem* system = GetJobSystem();
  return system != nullptr ? system->GetWorkerCount() : 0;
}

bool ExecuteOneJob() {
  JobSystem* system = GetJobSystem();
  if (system == nullptr) return false;
  return system->RunNextJob() || system->ProcessKickedGroup();
}
