#pragma once
// A pool of worker threads running short jobs (a function and a data pointer) in groups. A group may
// wait for one other group; its completion is observed through a JobFence. No path takes a lock: the
// ready jobs, the kicked groups and every group's own state are lock-free containers, and groups and
// job records are recycled through process-wide free lists so that scheduling allocates nothing once
// the lists are warm. A thread waiting for a fence runs ready jobs itself until the fence is done;
// only the main thread ever goes to sleep on one.
//
// Group state and tags. A group's state is a (pointer, tag) pair with the layout of a LockFreeStack.
// With t the tag when a use begins (t is even): at t the pointer holds the group's own job chain; at
// t + 1 the jobs are running and the pointer holds the waiters (jobs of dependent groups and waiter
// records of sleeping threads); at t + 2 the group is complete, and the next use of the recycled group
// begins there. A fence carries t + 2, so it stays done after its group has been recycled and reused:
// tags only grow.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Threads/AtomicNode.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

using JobFunction = void (*)(void* data);
using JobForEachFunction = void (*)(void* data, unsigned index);
using JobCombineFunction = void (*)(void* data);

struct JobGroup;

// Kick modes of JobSystem::KickJobGroup.
enum : int32_t {
  kJobKickQueued = 0,  // through the kick queue: a worker (or a waiting thread) starts the group
  kJobKickNow = 1,     // the jobs go straight to the ready stack, or behind the dependency
};

// Bit 31 of a for-each record's index, and of a group's job count while a queue link refers to it.
constexpr uint32_t kJobHighBit = 0x80000000u;

// The completion handle of scheduled jobs. An empty fence (null group) is done.
struct JobFence {
  JobGroup* group = nullptr;
  int32_t tag = 0;
};

// A job record. The first word is the link, so records travel through LockFreeStacks cast to
// AtomicNode*; the link is only ever accessed atomically, since a popper may still read it after the
// record has left a stack.
struct alignas(16) JobInfo {
  JobInfo* next;
  void* function;  // JobFunction, or JobForEachFunction when bit 31 of index is set
  void* data;
  int32_t index;
  JobGroup* group;

  AtomicNode* AsNode() { return reinterpret_cast<AtomicNode*>(this); }
  static JobInfo* FromNode(AtomicNode* node) { return reinterpret_cast<JobInfo*>(node); }
  JobInfo* LoadNext() const { return __atomic_load_n(&next, __ATOMIC_RELAXED); }
  void StoreNext(JobInfo* value) { __atomic_store_n(&next, value, __ATOMIC_RELAXED); }
};

// Allocated with its link, recycled, and freed only when the engine's job system is destroyed. The
// fields other than the state are written by whoever holds the group (its creator before the kick,
// the thread that starts it) and may be read by threads holding a stale pointer, so they are relaxed
// atomics; the ordering comes from the state's compare-and-swap.
struct alignas(16) JobGroup {
  LockFreeStack state;
  // Jobs not yet finished, + 1 for the combine function; bit 31 while a queue link refers to the group.
  std::atomic<uint32_t> jobCount{0};
  std::atomic<JobInfo*> lastJob{nullptr};
  std::atomic<JobCombineFunction> combineFunction{nullptr};
  std::atomic<void*> combineData{nullptr};
  // The node that carries the group through the queues and the free list (payload word 0 = group).
  std::atomic<AtomicNode*> link{nullptr};
  std::atomic<JobGroup*> dependency{nullptr};
  std::atomic<int32_t> dependencyTag{0};
  std::atomic<int32_t> kickMode{0};
};

// Lets sleeping workers through one at a time; the count goes negative by the number of sleepers, and
// positive (at most the maximum) for wake-ups banked before a worker went to sleep.
struct WorkerSemaphore {
  std::atomic<int32_t> count{0};
  uint64_t maximum = 0;
  Semaphore semaphore;

  void Release(int32_t n);
  void Acquire();
};

class alignas(16) JobSystem : public NonCopyable {
 public:
  // firstProcessor -1 means no affinity; otherwise worker i is asked to run on firstProcessor + i.
  // flags has no effect. name and workerThreadName are not copied.
  JobSystem(int32_t workerCount, int32_t firstProcessor, int32_t flags, const char* name,
            const char* workerThreadName);
  ~JobSystem();

  // A group of jobCount records (function and data still to be filled in by the caller) that starts
  // once the dependency's use with fence tag dependencyTag has completed.
  JobGroup* CreateJobGroup(int32_t jobCount, JobGroup* dependency, int32_t dependencyTag);
  JobFence KickJobGroup(JobGroup* group, int32_t kickMode);
  JobFence ScheduleJob(JobFunction function, void* data, JobGroup* dependency, int32_t dependencyTag,
                       int32_t kickMode);
  // Record i calls function(data, i); a combine function runs once, after all of them.
  JobGroup* CreateForEachGroup(JobForEachFunction function, void* data, int32_t jobCount,
                               JobCombineFunction combine, JobGroup* dependency, int32_t dependencyTag);
  // Queues the groups linked first..last through their links in one step.
  void KickBatch(JobGroup* first, JobGroup* last);
  // Returns once the group's use with this fence tag has completed, running jobs meanwhile.
  void WaitForGroup(JobGroup* group, int32_t fenceTag);
  static bool IsGroupDone(const JobGroup* group, int32_t fenceTag);
  void Shutdown(int32_t quitMode);
  void SetWorkerPriority(ThreadPriority priority);

  bool RunNextJob();
  bool ProcessKickedGroup();

  JobGroup* GetDefaultDependency() const { return m_DefaultDependency; }
  int32_t GetDefaultDependencyTag() const { return m_DefaultDependencyTag; }
  int32_t GetWorkerCount() const { return m_WorkerCount; }
  const Thread& GetWorker(int32_t i) const { return m_Workers[i]; }
  const char* GetName() const { return m_Name; }
  const char* GetWorkerThreadName() const { return m_WorkerThreadName; }

  enum : int32_t { kQuitRunning = 0, kQuitNow = 1, kQuitWhenIdle = 2 };

 private:
  bool ExecuteJob(JobInfo* job, uint64_t completionTag, uint32_t decrement);
  int TryStartGroup(JobGroup* group, JobInfo* jobs, uint64_t tag, uint32_t decrement);
  void ScheduleBehindDependency(JobGroup* group, JobInfo* first, JobInfo* last);
  void HelpUntilDependencyDone(JobGroup* group);
  void DropQueueReference(JobGroup* group);
  bool AddWaiter(JobGroup* group, int32_t fenceTag, Semaphore* waiter);
  void MoveKickedGroupToReady();
  bool HasRealDependency(const JobGroup* group) const;
  void PushReady(JobInfo* first, JobInfo* last);
  void WakeWorkers(uint32_t jobs);
  static void* WorkerLoop(void* system);

  LockFreeStack* m_ReadyJobs = nullptr;
  LockFreeQueue* m_KickQueue = nullptr;
  JobGroup* m_DefaultDependency = nullptr;
  int32_t m_DefaultDependencyTag = 0;
  int32_t m_WorkerCount = 0;
  Thread* m_Workers = nullptr;
  WorkerSemaphore m_WakeSemaphore;
  std::atomic<int32_t> m_PendingJobs{0};
  std::atomic<int32_t> m_ActiveWorkers{0};
  std::atomic<int32_t> m_QuitMode{kQuitRunning};
  const char* m_Name;
  const char* m_WorkerThreadName;
  std::atomic<bool> m_ShutDown{false};
};

// Workers for a device with this many processors: one processor stays with the main thread, at most
// 128 workers, none on a single processor.
int32_t ComputeJobWorkerCount(int32_t processorCount);

// Creates the process-wide free lists and the engine's job system. Tests pass a processor count to
// stand in for another device.
void CreateJobSystem();
void CreateJobSystem(int32_t processorCount);
// Shuts the engine's system down at once, deletes it and frees the free lists. Every other job system
// (the background workers) must have been shut down before.
void DestroyJobSystem();
JobSystem* GetJobSystem();
bool IsJobSystemCreated();
int32_t GetJobWorkerThreadCount();
// Runs one ready job or starts one kicked group of the engine's system on the calling thread.
bool ExecuteOneJob();
