#pragma once
// A pool of worker threads running short jobs (a function and a data pointer) in groups. A group may
// wait for one other group; its completion is observed through a JobFence. No path takes a lock: the
// ready jobs, the kicked groups and every group's own state are lock-free containers, and groups and
// job records are recycled through process-wide free lists (JobRecords.h) so that scheduling
// allocates nothing once the lists are warm. A thread waiting for a fence runs ready jobs itself
// until the fence is done; only the main thread ever goes to sleep on one.
//
// The group state, its tags and its job count are described in JobGroup.h.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/WorkerSemaphore.h"
#include "Runtime/Foundation/Threads/AtomicNode.h"
#include "Runtime/Foundation/Concurrency/LockFreeQueue.h"
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"
#include "Runtime/Foundation/Threads/Thread.h"

class alignas(64) JobSystem : public NonCopyable {
 public:
  // firstProcessor -1 means no affinity; otherwise worker i is asked to run on firstProcessor + i.
  // flags belongs to the constructor's interface as its callers know it (the engine passes 3, the
  // background workers 2) and selects nothing. name and workerThreadName are not copied.
  JobSystem(int32_t workerCount, int32_t firstProcessor, int32_t flags, const char* name,
            const char* workerThreadName);
  ~JobSystem();

  // A group of jobCount records (function and data still to be filled in by the caller) that starts
  // once the dependency's use with fence tag dependencyTag has completed.
  JobGroup* CreateJobGroup(int32_t jobCount, JobGroup* dependency, int32_t dependencyTag);
  JobFence KickJobGroup(JobGroup* group, JobKickMode kickMode);
  JobFence ScheduleJob(JobFunction function, void* data, JobGroup* dependency, int32_t dependencyTag,
                       JobKickMode kickMode);
  // Job i calls function(data, i); a combine function runs once, after all of them. The records
  // stand for ranges of jobs, a few per thread that can run them.
  JobGroup* CreateForEachGroup(JobForEachFunction function, void* data, int32_t jobCount,
                               JobCombineFunction combine, JobGroup* dependency, int32_t dependencyTag);
  // Queues the groups linked first..last through their links in one step.
  void KickBatch(JobGroup* first, JobGroup* last);
  // The same, for a caller that already knows how many runnable jobs the groups hold: the chain is
  // then not walked again before the enqueue.
  void KickBatch(JobGroup* first, JobGroup* last, uint32_t runnableJobs);
  // Returns once the group's use with this fence tag has completed, running jobs meanwhile.
  void WaitForGroup(JobGroup* group, int32_t fenceTag);
  static bool IsGroupDone(const JobGroup* group, int32_t fenceTag);
  void Shutdown(int32_t quitMode);
  void SetWorkerPriority(ThreadPriority priority);

  bool RunNextJob();
  bool ProcessKickedGroup();

  // Work handed to a worker that is looking for work, without a group, a kick or a completion: the
  // worker that takes it calls run(data). One offer is out at a time. Offer is false when another is
  // out or no worker is looking (a sleeper would take it only a wake-up later), and the work then needs
  // a group; an offer nobody has taken is withdrawn by its owner, and Withdraw is true when it was.
  struct JobOffer {
    JobFunction run;
    void* data;
  };
  bool Offer(JobOffer* offer);
  bool Withdraw(JobOffer* offer);

  JobGroup* GetDefaultDependency() const { return m_DefaultDependency; }
  int32_t GetDefaultDependencyTag() const { return m_DefaultDependencyTag; }
  int32_t GetWorkerCount() const { return m_WorkerCount; }
  const Thread& GetWorker(int32_t i) const { return m_Workers[i]; }
  const char* GetName() const { return m_Name; }
  const char* GetWorkerThreadName() const { return m_WorkerThreadName; }

  enum : int32_t { kQuitRunning = 0, kQuitNow = 1, kQuitWhenIdle = 2 };

 private:
  // The group state machine (JobGroupStates.cpp).
  // Runs the record and drops its group's count by the jobs it ran, and by the queue reference when
  // queueReference is kJobQueueReference (0 otherwise); true when this completed the group.
  bool ExecuteJob(JobInfo* job, uint64_t completionTag, uint32_t queueReference);
  // True when a queue link let go of the group while it ran: the caller then returns the group.
  bool CompleteGroup(JobGroup* group, uint64_t completionTag);
  // Takes the group's jobs if they are still (jobs, tag) and runs the first: 1 when that completed the
  // group, -1 when it did not, 0 when this call did not start it (taken meanwhile, or queued behind its
  // dependency). queueReference as for ExecuteJob; it is dropped in every case.
  int TryStartGroup(JobGroup* group, JobInfo* jobs, uint64_t tag, uint32_t queueReference);
  void ScheduleBehindDependency(JobGroup* group, JobInfo* first, JobInfo* last);
  void HelpUntilDependencyDone(JobGroup* group);
  // For a queue link's holder that runs no job of the group, which has started.
  void DropQueueReference(JobGroup* group);
  bool AddWaiter(JobGroup* group, int32_t fenceTag, Semaphore* waiter);
  bool HasRealDependency(const JobGroup* group) const;
  // From the dependency's tag alone, without synchronising with its completion.
  static bool IsDependencyComplete(const JobGroup* group);

  // The workers and the queues (JobSystem.cpp).
  void MoveKickedGroupToReady();
  // Puts count jobs chained first..last on the ready jobs and wakes workers for them.
  void PushReady(JobInfo* first, JobInfo* last, uint32_t count);
  void WakeWorkers(uint32_t jobs);
  bool HasWork() const;
  // An idle worker's bounded look for work before it sleeps; true when it found some.
  bool SpinForWork();
  bool RunNextJob(bool wakeAnother);
  bool ProcessKickedGroup(bool wakeAnother);
  bool RunOffer();
  void WakeAnotherIfWorkRemains();
  // Sleeps on the wake semaphore unless work turns up once the worker counts as a sleeper.
  void SleepUntilWoken();
  static void* WorkerLoop(void* system);

  LockFreeStack* m_ReadyJobs = nullptr;
  LockFreeQueue* m_KickQueue = nullptr;
  JobGroup* m_DefaultDependency = nullptr;
  int32_t m_DefaultDependencyTag = 0;
  int32_t m_WorkerCount = 0;
  Thread* m_Workers = nullptr;
  std::atomic<int32_t> m_QuitMode{kQuitRunning};
  const char* m_Name;
  const char* m_WorkerThreadName;
  std::atomic<bool> m_ShutDown{false};
  // Workers in SpinForWork: a kick wakes sleepers only for the jobs these cannot take. On a line of
  // its own, away from the fields every thread only reads.
  alignas(64) std::atomic<int32_t> m_SpinningWorkers{0};
  alignas(64) WorkerSemaphore m_WakeSemaphore;
  // Polled by the looking workers: written only by an offer, its taking and its withdrawal.
  alignas(64) std::atomic<JobOffer*> m_Offer{nullptr};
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
