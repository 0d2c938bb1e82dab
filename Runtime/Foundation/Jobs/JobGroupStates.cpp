// The life of a group: created with its job chain, started (its jobs taken out, behind its dependency
// when that has not completed), running, completed (its waiters released), and back on the free list
// once no job and no queue link refers to it. The tag protocol is in JobGroup.h.
#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <chrono>

#include "Runtime/Foundation/Jobs/JobRecords.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace {

// Records a for-each group makes per thread that can run them.
constexpr int64_t kForEachRangesPerThread = 4;

// How long the main thread polls a running group before it sleeps on it.
constexpr std::chrono::microseconds kWaitSpin{50};

// The key holding each thread's waiter semaphore. Only the main thread ever sleeps on a group, so in
// practice one semaphore exists.
struct WaiterKey {
  pthread_key_t key;
  WaiterKey() { pthread_key_create(&key, nullptr); }
  ~WaiterKey() { pthread_key_delete(key); }
} gWaiterKey;

}  // namespace

Semaphore* GetThreadJobWaiter() {
  Semaphore* waiter = static_cast<Semaphore*>(pthread_getspecific(gWaiterKey.key));
  if (waiter == nullptr) {
    waiter = NewObjectWithLabel<Semaphore>(kMemThread, __FILE__, __LINE__);
    assert(waiter != nullptr);
    pthread_setspecific(gWaiterKey.key, waiter);
  }
  return waiter;
}

bool JobSystem::HasRealDependency(const JobGroup* group) const {
  const JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
  return dependency != nullptr && dependency != m_DefaultDependency;
}

bool JobSystem::IsDependencyComplete(const JobGroup* group) {
  const uint64_t tag = group->dependency.load(std::memory_order_relaxed)->state.GetTag();
  const int32_t fenceTag = group->dependencyTag.load(std::memory_order_relaxed);
  return !TagIs(tag, fenceTag, 2) && !TagIs(tag, fenceTag, 1);
}

// ---------------------------------------------------------------------------------------------------
// Created

JobGroup* JobSystem::CreateJobGroup(int32_t jobCount, JobGroup* dependency, int32_t dependencyTag) {
  assert(jobCount >= 0);
  JobGroup* group = TakeJobGroup();
  group->combineFunction.store(nullptr, std::memory_order_relaxed);
  group->combineData.store(nullptr, std::memory_order_relaxed);
  group->dependency.store(dependency, std::memory_order_relaxed);
  group->dependencyTag.store(dependencyTag, std::memory_order_relaxed);
  group->jobCount.store(static_cast<uint32_t>(jobCount), std::memory_order_relaxed);

  if (jobCount == 0) {
    group->lastJob.store(nullptr, std::memory_order_relaxed);
    return group;
  }

  JobInfo* first = nullptr;
  JobInfo* last = nullptr;
  for (int32_t i = 0; i < jobCount; ++i) {
    JobInfo* job = TakeJobInfo();
    job->group = group;
    if (last == nullptr) {
      first = job;
    } else {
      last->StoreNext(job);
    }
    last = job;
  }
  group->lastJob.store(last, std::memory_order_relaxed);
  // The release store publishes the fields above to whoever takes the chain. The tag stays, so a plain
  // store of the node word is enough: no other thread swaps a created group's pair before it is kicked,
  // and a stray reader (a stale fence, a stale dependency) sees one consistent pair or the other.
  group->state.SetHead(first->AsNode());
  return group;
}

JobGroup* JobSystem::CreateForEachGroup(JobForEachFunction function, void* data, int32_t jobCount,
                                        JobCombineFunction combine, JobGroup* dependency, int32_t dependencyTag) {
  // A record per range of jobs rather than per job: a few ranges per thread that can run them keep the
  // threads evenly busy when jobs differ in length, while a fan-out of thousands of tiny jobs costs a
  // few dozen records, pushes and pops instead of thousands.
  const int64_t threads = int64_t(m_WorkerCount) + 1;
  const int32_t records = static_cast<int32_t>(std::min<int64_t>(jobCount, kForEachRangesPerThread * threads));
  JobGroup* group = CreateJobGroup(records, dependency, dependencyTag);
  group->jobCount.store(static_cast<uint32_t>(std::max(jobCount, 0)), std::memory_order_relaxed);
  int64_t r = 0;
  for (JobInfo* job = JobInfo::FromNode(group->state.Peek()); job != nullptr; job = job->LoadNext(), ++r) {
    const uint32_t first = static_cast<uint32_t>(r * jobCount / records);
    const uint32_t end = static_cast<uint32_t>((r + 1) * jobCount / records);
    job->SetForEach(function, data, first, end);
  }
  if (combine != nullptr && jobCount > 0) {
    group->combineFunction.store(combine, std::memory_order_relaxed);
    group->combineData.store(data, std::memory_order_relaxed);
    group->jobCount.fetch_add(1, std::memory_order_relaxed);
  }
  return group;
}

// ---------------------------------------------------------------------------------------------------
// Kicked and started

JobFence JobSystem::KickJobGroup(JobGroup* group, JobKickMode kickMode) {
  const LockFreeStack::Pair state = ReadState(group);
  if (state.head == nullptr) {
    // No jobs: nobody else can reach the group, so it goes straight back to the free list.
    ReleaseJobGroup(group);
    return JobFence{};
  }
  const JobFence fence{group, static_cast<int32_t>(state.tag + 2)};
  JobInfo* first = JobInfo::FromNode(state.head);
  JobInfo* last = group->lastJob.load(std::memory_order_relaxed);

  if (kickMode == JobKickMode::kNow) {
    group->state.ExchangeAll(state.tag + 1);
    if (HasRealDependency(group)) {
      ScheduleBehindDependency(group, first, last);
    } else {
      PushReady(first, last, RunnableJobs(group));
    }
  } else {
    const uint32_t jobs = RunnableJobs(group);
    // No other thread can reach the group before the enqueue, so no locked operation is needed.
    group->jobCount.store(group->jobCount.load(std::memory_order_relaxed) | kJobQueueReference,
                          std::memory_order_relaxed);
    m_KickQueue->Enqueue(group->link.load(std::memory_order_relaxed));
    WakeWorkers(jobs);
  }
  return fence;
}

JobFence JobSystem::ScheduleJob(JobFunction function, void* data, JobGroup* dependency, int32_t dependencyTag,
                                JobKickMode kickMode) {
  JobGroup* group = CreateJobGroup(1, dependency, dependencyTag);
  JobInfo::FromNode(group->state.Peek())->SetFunction(function, data);
  return KickJobGroup(group, kickMode);
}

void JobSystem::KickBatch(JobGroup* first, JobGroup* last) {
  uint32_t jobs = 0;
  AtomicNode* lastLink = last->link.load(std::memory_order_relaxed);
  for (AtomicNode* link = first->link.load(std::memory_order_relaxed);; link = link->LoadNext()) {
    jobs += RunnableJobs(GroupOfLink(link));
    if (link == lastLink) break;
  }
  KickBatch(first, last, jobs);
}

void JobSystem::KickBatch(JobGroup* first, JobGroup* last, uint32_t runnableJobs) {
  m_KickQueue->EnqueueRange(first->link.load(std::memory_order_relaxed), last->link.load(std::memory_order_relaxed));
  WakeWorkers(runnableJobs);
}

int JobSystem::TryStartGroup(JobGroup* group, JobInfo* jobs, uint64_t tag, uint32_t queueReference) {
  if (group->state.PopAllIfUnchanged(jobs->AsNode(), tag) != nullptr) {
    JobInfo* last = group->lastJob.load(std::memory_order_relaxed);
    if (!HasRealDependency(group)) {
      if (JobInfo* second = jobs->LoadNext()) PushReady(second, last, RunnableJobs(group) - 1);
      return ExecuteJob(jobs, tag + 2, queueReference) ? 1 : -1;
    }
    ScheduleBehindDependency(group, jobs, last);
  }
  if (queueReference != 0) DropQueueReference(group);
  return 0;
}

void JobSystem::ScheduleBehindDependency(JobGroup* group, JobInfo* first, JobInfo* last) {
  JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
  int32_t fenceTag = group->dependencyTag.load(std::memory_order_relaxed);
  // The group whose jobs are being carried.
  const JobGroup* carried = group;
  for (;;) {
    if (dependency == nullptr || dependency == m_DefaultDependency) break;
    LockFreeStack::Pair state = ReadState(dependency);
    if (TagIs(state.tag, fenceTag, 2)) {
      if (state.head != nullptr && dependency->state.PopAllIfUnchanged(state.head, state.tag) != nullptr) {
        // This thread started the dependency, so it cannot complete before its waiters are in.
        const bool attached = dependency->state.PushRangeIfTag(first->AsNode(), last->AsNode(), state.tag + 1);
        assert(attached);
        (void)attached;
        first = JobInfo::FromNode(state.head);
        last = dependency->lastJob.load(std::memory_order_relaxed);
        carried = dependency;
        JobGroup* next = dependency->dependency.load(std::memory_order_relaxed);
        fenceTag = dependency->dependencyTag.load(std::memory_order_relaxed);
        if (next == nullptr || next == m_DefaultDependency) break;
        dependency = next;
        continue;
      }
      // Somebody else started it meanwhile; it may also have completed.
      if (dependency->state.PushRangeIfTag(first->AsNode(), last->AsNode(), state.tag + 1)) return;
    } else if (TagIs(state.tag, fenceTag, 1)) {
      if (dependency->state.PushRangeIfTag(first->AsNode(), last->AsNode(), state.tag)) return;
    }
    // Complete: the carried jobs may run at once, after what the dependency wrote.
    SynchronizeWithCompletion(dependency);
    break;
  }
  PushReady(first, last, RunnableJobs(carried));
}

// ---------------------------------------------------------------------------------------------------
// Running

bool JobSystem::ExecuteJob(JobInfo* job, uint64_t completionTag, uint32_t queueReference) {
  JobGroup* group = job->group;
  // A guard only: jobs of a group with a dependency become ready once the dependency has completed, by
  // a thread that synchronised with the completion before pushing them, so the pop that brought this
  // job here already orders it after the dependency's work, and a look at the tag is enough.
  if (HasRealDependency(group) && !IsDependencyComplete(group)) HelpUntilDependencyDone(group);

  // Read before the count drops: once another thread finishes the group it may be recycled.
  const JobCombineFunction combine = group->combineFunction.load(std::memory_order_relaxed);
  const uint32_t ran = job->Call();
  const uint32_t decrement = ran + queueReference;

  // When this record's jobs are all the count has left, no other thread can change it any more (see
  // JobGroup.h), and the acquire load that saw the others' decrements orders their work before the
  // completion as their locked decrement would.
  uint32_t remaining = group->jobCount.load(std::memory_order_acquire);
  if ((remaining & kJobCountMask) == ran) {
    remaining -= decrement;
    group->jobCount.store(remaining, std::memory_order_relaxed);
  } else {
    remaining = group->jobCount.fetch_sub(decrement, std::memory_order_acq_rel) - decrement;
  }
  bool completed = false;
  if (combine != nullptr && (remaining & kJobCountMask) == 1) {
    combine(group->combineData.load(std::memory_order_relaxed));
    remaining = group->jobCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    completed = true;
  } else if ((remaining & kJobCountMask) == 0) {
    completed = true;
  }

  if (completed) {
    const bool linkReleased = CompleteGroup(group, completionTag);
    // With the queue reference still set, the thread holding the queue link returns the group instead,
    // unless the link let go while the group ran.
    if (remaining == 0 || linkReleased) ReleaseJobGroup(group);
  }
  ReleaseJobInfo(job);
  return completed;
}

void JobSystem::HelpUntilDependencyDone(JobGroup* group) {
  JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
  const int32_t fenceTag = group->dependencyTag.load(std::memory_order_relaxed);
  const LockFreeStack::Pair state = ReadState(dependency);
  if (TagIs(state.tag, fenceTag, 2) && state.head != nullptr) {
    if (TryStartGroup(dependency, JobInfo::FromNode(state.head), state.tag, 0) > 0) return;
  }
  while (TagIs(dependency->state.GetTag(), fenceTag, 1)) {
    if (!RunNextJob()) SpinWaitHint();
  }
  SynchronizeWithCompletion(dependency);
}

// ---------------------------------------------------------------------------------------------------
// Completed

bool JobSystem::CompleteGroup(JobGroup* group, uint64_t completionTag) {
  AtomicNode* waiters = group->state.ExchangeAll(completionTag);
  bool linkReleased = false;
  JobInfo* readyFirst = nullptr;
  JobInfo* readyLast = nullptr;
  uint32_t readyCount = 0;
  JobInfo* doneFirst = nullptr;
  JobInfo* doneLast = nullptr;
  for (JobInfo* record = JobInfo::FromNode(waiters); record != nullptr;) {
    JobInfo* next = record->LoadNext();
    record->StoreNext(nullptr);
    if (record->kind == JobKind::kWaiter || record->kind == JobKind::kLinkReleased) {
      if (record->kind == JobKind::kWaiter) {
        static_cast<Semaphore*>(record->data)->Signal();
      } else {
        linkReleased = true;
      }
      if (doneLast == nullptr) doneFirst = record; else doneLast->StoreNext(record);
      doneLast = record;
    } else {
      if (readyLast == nullptr) readyFirst = record; else readyLast->StoreNext(record);
      readyLast = record;
      ++readyCount;
    }
    record = next;
  }
  if (readyFirst != nullptr) {
    PushReady(readyFirst, readyLast, readyCount);
  }
  if (doneFirst != nullptr) ReleaseJobInfos(doneFirst, doneLast);
  return linkReleased;
}

void JobSystem::DropQueueReference(JobGroup* group) {
  // The group has started, and cannot be recycled while this link refers to it: an odd tag is this
  // use running, an even one this use complete.
  const uint64_t tag = group->state.GetTag();
  if ((tag & 1) != 0) {
    JobInfo* record = TakeJobInfo();
    record->SetLinkReleased();
    if (group->state.PushRangeIfTag(record->AsNode(), record->AsNode(), tag)) return;
    ReleaseJobInfo(record);
  }
  // Complete: the completing swap was its thread's last touch of the group, which it left to the link.
  SynchronizeWithCompletion(group);
  ReleaseJobGroup(group);
}

// ---------------------------------------------------------------------------------------------------
// Waiting for completion

bool JobSystem::AddWaiter(JobGroup* group, int32_t fenceTag, Semaphore* waiter) {
  const uint64_t tag = group->state.GetTag();
  if (!TagIs(tag, fenceTag, 1)) return false;
  JobInfo* record = TakeJobInfo();
  record->SetWaiter(waiter);
  if (group->state.PushRangeIfTag(record->AsNode(), record->AsNode(), tag)) return true;
  ReleaseJobInfo(record);
  return false;
}

void JobSystem::WaitForGroup(JobGroup* group, int32_t fenceTag) {
  if (group == nullptr) return;
  const LockFreeStack::Pair state = ReadState(group);
  bool done = false;
  if (TagIs(state.tag, fenceTag, 2) && state.head != nullptr) {
    done = TryStartGroup(group, JobInfo::FromNode(state.head), state.tag, 0) >= 1;
  }
  if (!done) {
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    // The main thread polls for a while before it sleeps on the group: most groups a frame waits for
    // finish within microseconds, far less than a sleep and a wake-up cost.
    std::chrono::steady_clock::time_point sleepAfter{};
    uint32_t polls = 0;
    while (TagIs(group->state.GetTag(), fenceTag, 1)) {
      if (RunNextJob()) continue;
      if (!mainThread) {
        SpinWaitHint();
      } else if (polls++ == 0) {
        sleepAfter = std::chrono::steady_clock::now() + kWaitSpin;
      } else if ((polls & 15) != 0 || std::chrono::steady_clock::now() < sleepAfter) {
        SpinWaitHint();
      } else {
        Semaphore* waiter = GetThreadJobWaiter();
        if (AddWaiter(group, fenceTag, waiter)) waiter->WaitForSignal();
      }
    }
    SynchronizeWithCompletion(group);
  }
  // Without workers nobody else takes groups from the kick queue: every wait moves one along.
  if (m_WorkerCount == 0) MoveKickedGroupToReady();
}

bool JobSystem::IsGroupDone(const JobGroup* group, int32_t fenceTag) {
  if (group == nullptr) return true;
  const uint64_t tag = group->state.GetTag();
  if (TagIs(tag, fenceTag, 2) || TagIs(tag, fenceTag, 1)) return false;
  SynchronizeWithCompletion(group);
  return true;
}
