#include "Runtime/Foundation/Jobs/JobSystem.h"

#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <new>

#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace {

constexpr int32_t kMaxJobWorkers = 128;
constexpr uint32_t kJobCountMask = ~kJobHighBit;

// Shared by every JobSystem: a group or record may be recycled by a different system than the one that
// took it, so none of them is freed while any system runs.
LockFreeStack* gGroupFreeList = nullptr;
LockFreeStack* gJobFreeList = nullptr;
std::atomic<int32_t> gLiveJobSystems{0};
std::atomic<JobSystem*> gJobSystem{nullptr};

// The key holding each thread's waiter semaphore. Only the main thread ever sleeps on a group, so in
// practice one semaphore exists; it lives as long as the process.
struct WaiterKey {
  pthread_key_t key;
  WaiterKey() { pthread_key_create(&key, nullptr); }
  ~WaiterKey() { pthread_key_delete(key); }
} gWaiterKey;

Semaphore* GetThreadWaiter() {
  Semaphore* waiter = static_cast<Semaphore*>(pthread_getspecific(gWaiterKey.key));
  if (waiter == nullptr) {
    waiter = NewObjectWithLabel<Semaphore>(kMemThread, __FILE__, __LINE__);
    assert(waiter != nullptr);
    pthread_setspecific(gWaiterKey.key, waiter);
  }
  return waiter;
}

// The function of a waiter record; the completing thread recognises it and signals instead of calling.
void WakeWaiter(void* semaphore) { static_cast<Semaphore*>(semaphore)->Signal(); }

// Tags are 64-bit in the state and 32-bit in fences; tags only grow, so the low halves decide.
bool TagIs(uint64_t tag, int32_t fenceTag, uint32_t back) {
  return static_cast<uint32_t>(tag) == static_cast<uint32_t>(fenceTag) - back;
}

// The cheap polls read the tag word alone; once one shows the use has completed, one read of the whole
// pair through the compare-and-swap that completion also used makes the completing thread's writes
// (the job's results) visible to this one. The tag only grows, so the read agrees with the poll.
void SynchronizeWithCompletion(const JobGroup* group) { (void)group->state.Read(); }

// Tag, then pointer, as two plain loads instead of a locked read of the pair. Every use either owns
// the group or goes on to a compare-and-swap against the values, which fails if the pair changed in
// between: a group's created state only ever changes by being started.
LockFreeStack::Pair ReadState(const JobGroup* group) {
  LockFreeStack::Pair pair;
  pair.tag = group->state.GetTag();
  pair.head = group->state.Peek();
  return pair;
}

JobInfo* TakeJobInfo() {
  if (AtomicNode* node = gJobFreeList->Pop()) return JobInfo::FromNode(node);
  void* memory = AllocateWithLabel(sizeof(JobInfo), alignof(JobInfo), kMemThread, 0, "", __LINE__);
  assert(memory != nullptr && "out of memory for a job record");
  JobInfo* job = new (memory) JobInfo;
  // The link atomically, like every other access to it: a popper holding a stale record can follow
  // links into this one.
  job->StoreNext(nullptr);
  job->function = nullptr;
  job->data = nullptr;
  job->index = 0;
  job->group = nullptr;
  return job;
}

void ReleaseJobInfo(JobInfo* job) { gJobFreeList->Push(job->AsNode()); }

void ReleaseGroupLink(JobGroup* group) {
  gGroupFreeList->Push(group->link.load(std::memory_order_relaxed));
}

JobGroup* GroupOfLink(AtomicNode* link) { return static_cast<JobGroup*>(link->GetData(0)); }

void CallJob(const JobInfo* job) {
  if (static_cast<uint32_t>(job->index) & kJobHighBit) {
    reinterpret_cast<JobForEachFunction>(job->function)(job->data, static_cast<uint32_t>(job->index) & kJobCountMask);
  } else {
    reinterpret_cast<JobFunction>(job->function)(job->data);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// WorkerSemaphore

void WorkerSemaphore::Release(int32_t n) {
  // Sequentially consistent: the work published before this call is ordered before the read of the
  // count, so a worker that saw no work has either announced its sleep here or will see the work.
  int32_t old = count.load(std::memory_order_seq_cst);
  int32_t target;
  do {
    target = static_cast<int32_t>(std::min<int64_t>(int64_t(old) + n, static_cast<int64_t>(maximum)));
    if (target <= old) return;
  } while (!count.compare_exchange_weak(old, target, std::memory_order_seq_cst, std::memory_order_relaxed));
  // One signal per sleeper covered by the increase; banked wake-ups need none.
  for (int32_t v = old; v < target && v < 0; ++v) semaphore.Signal();
}

void WorkerSemaphore::Acquire() {
  int32_t old = count.load(std::memory_order_relaxed);
  do {
    if (old == INT32_MIN + 1) return;
  } while (!count.compare_exchange_weak(old, old - 1, std::memory_order_seq_cst, std::memory_order_relaxed));
  // The semaphore's wait orders what follows after the signalling thread's release.
  if (old <= 0) semaphore.WaitForSignal();
}

// ---------------------------------------------------------------------------------------------------
// JobSystem

JobSystem::JobSystem(int32_t workerCount, int32_t firstProcessor, int32_t /*flags*/, const char* name,
                     const char* workerThreadName)
    : m_WorkerCount(workerCount), m_Name(name), m_WorkerThreadName(workerThreadName) {
  assert(gGroupFreeList != nullptr && gJobFreeList != nullptr && "CreateJobSystem makes the free lists first");
  assert(workerCount >= 0);
  gLiveJobSystems.fetch_add(1, std::memory_order_relaxed);

  m_WakeSemaphore.maximum = static_cast<uint64_t>(workerCount);
  m_ReadyJobs = LockFreeStack::Create();
  m_KickQueue = LockFreeQueue::Create();
  assert(m_ReadyJobs != nullptr && m_KickQueue != nullptr);

  m_DefaultDependency = CreateJobGroup(0, nullptr, 0);
  m_DefaultDependencyTag = static_cast<int32_t>(m_DefaultDependency->state.GetTag() + 2);

  if (workerCount > 0) {
    m_Workers = new Thread[static_cast<size_t>(workerCount)];
    for (int32_t i = 0; i < workerCount; ++i) {
      m_Workers[i].SetName(workerThreadName);
      const int mask = firstProcessor < 0 ? -1 : 1 << (firstProcessor + i);
      m_Workers[i].Run(&JobSystem::WorkerLoop, this, 0, mask);
    }
  }
}

JobSystem::~JobSystem() {
  Shutdown(kQuitNow);
  gLiveJobSystems.fetch_sub(1, std::memory_order_relaxed);
}

bool JobSystem::HasRealDependency(const JobGroup* group) const {
  const JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
  return dependency != nullptr && dependency != m_DefaultDependency;
}

void JobSystem::PushReady(JobInfo* first, JobInfo* last) { m_ReadyJobs->PushRange(first->AsNode(), last->AsNode()); }

void JobSystem::WakeWorkers(uint32_t jobs) {
  const int32_t n = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(m_WorkerCount), jobs));
  if (n > 0) m_WakeSemaphore.Release(n);
}

JobGroup* JobSystem::CreateJobGroup(int32_t jobCount, JobGroup* dependency, int32_t dependencyTag) {
  assert(jobCount >= 0);
  AtomicNode* link = gGroupFreeList->Pop();
  JobGroup* group;
  if (link != nullptr) {
    group = GroupOfLink(link);
    link->SetData(1, nullptr);
    link->SetData(2, nullptr);
  } else {
    void* linkMemory = AllocateWithLabel(sizeof(AtomicNode), 16, kMemThread, 0, "", __LINE__);
    void* groupMemory = AllocateWithLabel(sizeof(JobGroup), alignof(JobGroup), kMemThread, 0, "", __LINE__);
    assert(linkMemory != nullptr && groupMemory != nullptr && "out of memory for a job group");
    group = new (groupMemory) JobGroup();
    group->state.Clear();
    // Written atomically even though the link is new: a consumer holding a stale node of the kick queue
    // or the free list can follow links into this one before the queue hands it over, and its reads are
    // atomic (the values are thrown away when its compare-and-swap fails).
    link = new (linkMemory) AtomicNode;
    link->StoreNext(nullptr);
    link->SetData(0, group);
    link->SetData(1, nullptr);
    link->SetData(2, nullptr);
  }
  group->link.store(link, std::memory_order_relaxed);
  link->StoreNext(nullptr);

  group->combineFunction.store(nullptr, std::memory_order_relaxed);
  group->combineData.store(nullptr, std::memory_order_relaxed);
  group->dependency.store(dependency, std::memory_order_relaxed);
  group->dependencyTag.store(dependencyTag, std::memory_order_relaxed);
  group->kickMode.store(kJobKickQueued, std::memory_order_relaxed);
  group->jobCount.store(static_cast<uint32_t>(jobCount), std::memory_order_relaxed);

  if (jobCount == 0) {
    group->lastJob.store(nullptr, std::memory_order_relaxed);
    return group;
  }

  JobInfo* first = nullptr;
  JobInfo* last = nullptr;
  for (int32_t i = 0; i < jobCount; ++i) {
    JobInfo* job = TakeJobInfo();
    job->function = nullptr;
    job->data = nullptr;
    job->index = 0;
    job->group = group;
    job->StoreNext(nullptr);
    if (last == nullptr) {
      first = job;
    } else {
      last->StoreNext(job);
    }
    last = job;
  }
  group->lastJob.store(last, std::memory_order_relaxed);
  // The compare-and-swap publishes the fields above to whoever takes the chain.
  group->state.Set(first->AsNode(), group->state.GetTag());
  return group;
}

JobFence JobSystem::KickJobGroup(JobGroup* group, int32_t kickMode) {
  const LockFreeStack::Pair state = ReadState(group);
  if (state.head == nullptr) {
    // No jobs: nobody else can reach the group, so it goes straight back to the free list.
    ReleaseGroupLink(group);
    return JobFence{};
  }
  const JobFence fence{group, static_cast<int32_t>(state.tag + 2)};
  JobInfo* first = JobInfo::FromNode(state.head);
  JobInfo* last = group->lastJob.load(std::memory_order_relaxed);
  const uint32_t jobs = (group->jobCount.load(std::memory_order_relaxed) & kJobCountMask) -
                        (group->combineFunction.load(std::memory_order_relaxed) != nullptr ? 1u : 0u);
  m_PendingJobs.fetch_add(static_cast<int32_t>(jobs), std::memory_order_seq_cst);
  group->kickMode.store(kickMode, std::memory_order_relaxed);

  if (kickMode == kJobKickNow) {
    group->state.ExchangeAll(state.tag + 1);
    if (HasRealDependency(group)) {
      ScheduleBehindDependency(group, first, last);
    } else {
      PushReady(first, last);
    }
  } else {
    group->jobCount.fetch_or(kJobHighBit, std::memory_order_relaxed);
    m_KickQueue->Enqueue(group->link.load(std::memory_order_relaxed));
  }
  WakeWorkers(jobs);
  return fence;
}

JobFence JobSystem::ScheduleJob(JobFunction function, void* data, JobGroup* dependency, int32_t dependencyTag,
                                int32_t kickMode) {
  JobGroup* group = CreateJobGroup(1, dependency, dependencyTag);
  JobInfo* job = JobInfo::FromNode(group->state.Peek());
  job->function = reinterpret_cast<void*>(function);
  job->data = data;
  job->index = 0;
  return KickJobGroup(group, kickMode);
}

JobGroup* JobSystem::CreateForEachGroup(JobForEachFunction function, void* data, int32_t jobCount,
                                        JobCombineFunction combine, JobGroup* dependency, int32_t dependencyTag) {
  JobGroup* group = CreateJobGroup(jobCount, dependency, dependencyTag);
  uint32_t index = 0;
  for (JobInfo* job = JobInfo::FromNode(group->state.Peek()); job != nullptr; job = job->LoadNext(), ++index) {
    job->function = reinterpret_cast<void*>(function);
    job->data = data;
    job->index = static_cast<int32_t>(index | kJobHighBit);
  }
  if (combine != nullptr && jobCount > 0) {
    group->combineFunction.store(combine, std::memory_order_relaxed);
    group->combineData.store(data, std::memory_order_relaxed);
    group->jobCount.fetch_add(1, std::memory_order_relaxed);
  }
  return group;
}

void JobSystem::KickBatch(JobGroup* first, JobGroup* last) {
  uint32_t jobs = 0;
  AtomicNode* lastLink = last->link.load(std::memory_order_relaxed);
  for (AtomicNode* link = first->link.load(std::memory_order_relaxed);; link = link->LoadNext()) {
    const JobGroup* group = GroupOfLink(link);
    jobs += (group->jobCount.load(std::memory_order_relaxed) & kJobCountMask) -
            (group->combineFunction.load(std::memory_order_relaxed) != nullptr ? 1u : 0u);
    if (link == lastLink) break;
  }
  m_PendingJobs.fetch_add(static_cast<int32_t>(jobs), std::memory_order_seq_cst);
  m_KickQueue->EnqueueRange(first->link.load(std::memory_order_relaxed), lastLink);
  WakeWorkers(jobs);
}

bool JobSystem::ExecuteJob(JobInfo* job, uint64_t completionTag, uint32_t decrement) {
  m_PendingJobs.fetch_sub(1, std::memory_order_seq_cst);
  JobGroup* group = job->group;
  if (HasRealDependency(group)) HelpUntilDependencyDone(group);

  // Read before the count drops: once another thread finishes the group it may be recycled.
  const JobCombineFunction combine = group->combineFunction.load(std::memory_order_relaxed);
  CallJob(job);

  uint32_t remaining = group->jobCount.fetch_sub(decrement, std::memory_order_acq_rel) - decrement;
  bool completed = false;
  if (combine != nullptr && (remaining & kJobCountMask) == 1) {
    combine(group->combineData.load(std::memory_order_relaxed));
    remaining = group->jobCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    completed = true;
  } else if ((remaining & kJobCountMask) == 0) {
    completed = true;
  }

  if (completed) {
    AtomicNode* waiters = group->state.ExchangeAll(completionTag);
    JobInfo* readyFirst = nullptr;
    JobInfo* readyLast = nullptr;
    uint32_t readyCount = 0;
    JobInfo* doneFirst = nullptr;
    JobInfo* doneLast = nullptr;
    for (JobInfo* record = JobInfo::FromNode(waiters); record != nullptr;) {
      JobInfo* next = record->LoadNext();
      record->StoreNext(nullptr);
      if (record->function == reinterpret_cast<void*>(&WakeWaiter)) {
        WakeWaiter(record->data);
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
      PushReady(readyFirst, readyLast);
      WakeWorkers(readyCount);
    }
    if (doneFirst != nullptr) gJobFreeList->PushRange(doneFirst->AsNode(), doneLast->AsNode());
    // With bit 31 still set, the thread holding the queue link returns the group instead.
    if (remaining == 0) ReleaseGroupLink(group);
  }
  ReleaseJobInfo(job);
  return completed;
}

void JobSystem::DropQueueReference(JobGroup* group) {
  const uint32_t after = group->jobCount.fetch_add(kJobHighBit, std::memory_order_acq_rel) + kJobHighBit;
  if (after != 0) return;
  // The last job has finished but its thread may still be taking the waiters: the group is free only
  // once the completion tag is in.
  while (group->state.GetTag() & 1) SpinWaitHint();
  SynchronizeWithCompletion(group);
  ReleaseGroupLink(group);
}

int JobSystem::TryStartGroup(JobGroup* group, JobInfo* jobs, uint64_t tag, uint32_t decrement) {
  if (group->state.PopAllIfUnchanged(jobs->AsNode(), tag) != nullptr) {
    JobInfo* last = group->lastJob.load(std::memory_order_relaxed);
    if (!HasRealDependency(group)) {
      int result = 1;
      if (JobInfo* second = jobs->LoadNext()) {
        PushReady(second, last);
        result = -1;
      }
      ExecuteJob(jobs, tag + 2, decrement);
      return result;
    }
    ScheduleBehindDependency(group, jobs, last);
  }
  if (decrement & kJobHighBit) DropQueueReference(group);
  return 0;
}

void JobSystem::ScheduleBehindDependency(JobGroup* group, JobInfo* first, JobInfo* last) {
  JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
  int32_t fenceTag = group->dependencyTag.load(std::memory_order_relaxed);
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
  PushReady(first, last);
}

void JobSystem::HelpUntilDependencyDone(JobGroup* group) {
  JobGroup* dependency = group->dependency.load(std::memory_order_relaxed);
  const int32_t fenceTag = group->dependencyTag.load(std::memory_order_relaxed);
  const LockFreeStack::Pair state = ReadState(dependency);
  if (TagIs(state.tag, fenceTag, 2) && state.head != nullptr) {
    if (TryStartGroup(dependency, JobInfo::FromNode(state.head), state.tag, 1) > 0) return;
  }
  while (TagIs(dependency->state.GetTag(), fenceTag, 1)) {
    if (!RunNextJob()) SpinWaitHint();
  }
  SynchronizeWithCompletion(dependency);
}

bool JobSystem::RunNextJob() {
  AtomicNode* node = m_ReadyJobs->Pop();
  if (node == nullptr) return false;
  JobInfo* job = JobInfo::FromNode(node);
  // A ready job's group is running, so its tag is odd and the completion tag the next one.
  ExecuteJob(job, job->group->state.GetTag() + 1, 1);
  return true;
}

bool JobSystem::ProcessKickedGroup() {
  AtomicNode* link = m_KickQueue->Dequeue();
  if (link == nullptr) return false;
  JobGroup* group = GroupOfLink(link);
  // The queue hands out a different node than the one enqueued; it is the group's link from now on.
  group->link.store(link, std::memory_order_relaxed);
  const LockFreeStack::Pair state = ReadState(group);
  if (state.head != nullptr && (state.tag & 1) == 0) {
    TryStartGroup(group, JobInfo::FromNode(state.head), state.tag, 1 + kJobHighBit);
  } else {
    DropQueueReference(group);
  }
  return true;
}

void JobSystem::MoveKickedGroupToReady() {
  AtomicNode* link = m_KickQueue->Dequeue();
  if (link == nullptr) return;
  JobGroup* group = GroupOfLink(link);
  group->link.store(link, std::memory_order_relaxed);
  const LockFreeStack::Pair state = ReadState(group);
  if (state.head != nullptr && (state.tag & 1) == 0 &&
      group->state.PopAllIfUnchanged(state.head, state.tag) != nullptr) {
    JobInfo* first = JobInfo::FromNode(state.head);
    JobInfo* last = group->lastJob.load(std::memory_order_relaxed);
    // Behind the dependency rather than on the ready stack: a thread that popped such a job while the
    // dependency's own job sat lower on its stack would wait for it forever.
    if (HasRealDependency(group)) {
      ScheduleBehindDependency(group, first, last);
    } else {
      PushReady(first, last);
    }
  }
  DropQueueReference(group);
}

bool JobSystem::AddWaiter(JobGroup* group, int32_t fenceTag, Semaphore* waiter) {
  const uint64_t tag = group->state.GetTag();
  if (!TagIs(tag, fenceTag, 1)) return false;
  JobInfo* record = TakeJobInfo();
  record->function = reinterpret_cast<void*>(&WakeWaiter);
  record->data = waiter;
  record->index = 0;
  record->group = nullptr;
  if (group->state.PushRangeIfTag(record->AsNode(), record->AsNode(), tag)) return true;
  ReleaseJobInfo(record);
  return false;
}

void JobSystem::WaitForGroup(JobGroup* group, int32_t fenceTag) {
  if (group == nullptr) return;
  const LockFreeStack::Pair state = ReadState(group);
  bool done = false;
  if (TagIs(state.tag, fenceTag, 2) && state.head != nullptr) {
    done = TryStartGroup(group, JobInfo::FromNode(state.head), state.tag, 1) >= 1;
  }
  if (!done) {
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    while (TagIs(group->state.GetTag(), fenceTag, 1)) {
      if (RunNextJob()) continue;
      if (!mainThread) {
        SpinWaitHint();
      } else {
        Semaphore* waiter = GetThreadWaiter();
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

void* JobSystem::WorkerLoop(void* argument) {
  JobSystem* system = static_cast<JobSystem*>(argument);
  system->m_ActiveWorkers.fetch_add(1, std::memory_order_seq_cst);
  while (system->m_QuitMode.load(std::memory_order_acquire) != kQuitNow) {
    if (system->RunNextJob() || system->ProcessKickedGroup()) continue;
    if (system->m_QuitMode.load(std::memory_order_acquire) == kQuitWhenIdle) break;
    if (system->m_PendingJobs.load(std::memory_order_seq_cst) < system->m_ActiveWorkers.load(std::memory_order_seq_cst)) {
      system->m_ActiveWorkers.fetch_sub(1, std::memory_order_seq_cst);
      system->m_WakeSemaphore.Acquire();
      system->m_ActiveWorkers.fetch_add(1, std::memory_order_seq_cst);
    } else {
      Thread::Sleep(0);
    }
  }
  system->m_ActiveWorkers.fetch_sub(1, std::memory_order_seq_cst);
  return nullptr;
}

void JobSystem::SetWorkerPriority(ThreadPriority priority) {
  for (int32_t i = 0; i < m_WorkerCount; ++i) m_Workers[i].SetPriority(priority);
}

void JobSystem::Shutdown(int32_t quitMode) {
  if (m_ShutDown.exchange(true, std::memory_order_acq_rel)) return;
  m_QuitMode.store(quitMode, std::memory_order_seq_cst);
  for (int32_t i = 0; i < m_WorkerCount; ++i) m_WakeSemaphore.Release(1);
  for (int32_t i = 0; i < m_WorkerCount; ++i) m_Workers[i].WaitForExit(true);
  delete[] m_Workers;
  m_Workers = nullptr;

  // A group started by a waiting thread keeps its queue link until somebody takes it; links left over
  // from groups that have already run give their groups back instead of losing them with the queue.
  // Groups that never started are discarded with their jobs, as stopping at once means.
  while (AtomicNode* link = m_KickQueue->Dequeue()) {
    JobGroup* group = GroupOfLink(link);
    group->link.store(link, std::memory_order_relaxed);
    const LockFreeStack::Pair state = ReadState(group);
    if (state.head == nullptr || (state.tag & 1) != 0) DropQueueReference(group);
  }

  // The free lists are shared with the other systems that may still run, so only this system's own
  // group goes back; DestroyJobSystem frees the lists' contents.
  ReleaseGroupLink(m_DefaultDependency);
  m_DefaultDependency = nullptr;
  LockFreeQueue::Destroy(m_KickQueue);
  m_KickQueue = nullptr;
  LockFreeStack::Destroy(m_ReadyJobs);
  m_ReadyJobs = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The engine's job system

int32_t ComputeJobWorkerCount(int32_t processorCount) {
  return std::clamp(processorCount - 1, 0, kMaxJobWorkers);
}

void CreateJobSystem() { CreateJobSystem(GetProcessorCount()); }

void CreateJobSystem(int32_t processorCount) {
  assert(gJobSystem.load() == nullptr && "the job system exists already");
  gGroupFreeList = LockFreeStack::Create();
  gJobFreeList = LockFreeStack::Create();
  assert(gGroupFreeList != nullptr && gJobFreeList != nullptr);
  JobSystem* system =
      NewObjectWithLabel<JobSystem>(kMemThread, __FILE__, __LINE__, ComputeJobWorkerCount(processorCount), -1, 3,
                                    "Orvex Job System", "Worker Thread");
  assert(system != nullptr);
  // The main thread is the one thread that sleeps on groups; making its waiter now keeps a wait in the
  // middle of a frame from allocating.
  if (Thread::CurrentThreadIsMainThread()) GetThreadWaiter();
  gJobSystem.store(system, std::memory_order_release);
}

void DestroyJobSystem() {
  JobSystem* system = gJobSystem.exchange(nullptr, std::memory_order_acq_rel);
  if (system == nullptr) return;
  DeleteObjectWithLabel(system, kMemThread);
  // Freeing the lists' contents while another system still runs would pull records from under it.
  assert(gLiveJobSystems.load() == 0 && "the background workers must be stopped before the job system");

  while (AtomicNode* link = gGroupFreeList->Pop()) {
    JobGroup* group = GroupOfLink(link);
    group->~JobGroup();
    FreeWithLabel(group, kMemThread);
    FreeWithLabel(link, kMemThread);
  }
  while (AtomicNode* node = gJobFreeList->Pop()) FreeWithLabel(node, kMemThread);
  LockFreeStack::Destroy(gGroupFreeList);
  LockFreeStack::Destroy(gJobFreeList);
  gGroupFreeList = nullptr;
  gJobFreeList = nullptr;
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
