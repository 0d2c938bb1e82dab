// The workers of a job system and the two places they find work: the ready jobs and the kick queue.
#include "Runtime/Foundation/Jobs/JobSystem.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "Runtime/Foundation/Jobs/JobRecords.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace {

// How long an idle worker keeps looking for work before it sleeps. A frame kicks its jobs in bursts a
// few microseconds apart; a worker that slept at the first empty look would make nearly every kick pay
// for a wake-up and a context switch. Short enough that an idle system gives its processors back at
// once on any human scale.
constexpr std::chrono::microseconds kIdleSpin{50};

}  // namespace

JobSystem::JobSystem(int32_t workerCount, int32_t firstProcessor, int32_t /*flags*/, const char* name,
                     const char* workerThreadName)
    : m_WorkerCount(workerCount), m_Name(name), m_WorkerThreadName(workerThreadName) {
  assert(AreJobRecordListsCreated() && "CreateJobSystem makes the free lists first");
  assert(workerCount >= 0);
  AddJobRecordUser();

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
  RemoveJobRecordUser();
}

void JobSystem::PushReady(JobInfo* first, JobInfo* last, uint32_t count) {
  m_ReadyJobs->PushRange(first->AsNode(), last->AsNode());
  WakeWorkers(count);
}

void JobSystem::WakeWorkers(uint32_t jobs) {
  int32_t n = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(m_WorkerCount), jobs));
  if (n <= 0) return;
  // Paired with the fence in SpinForWork: either a worker leaving its spin sees the work published
  // before this call, or this call sees it still spinning. A spinning worker takes the work without
  // the semaphore's system call.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  n -= m_SpinningWorkers.load(std::memory_order_relaxed);
  if (n > 0) m_WakeSemaphore.Release(n);
}

bool JobSystem::HasWork() const { return !m_ReadyJobs->IsEmpty() || !m_KickQueue->IsEmpty(); }

bool JobSystem::SpinForWork() {
  m_SpinningWorkers.fetch_add(1, std::memory_order_seq_cst);
  const auto end = std::chrono::steady_clock::now() + kIdleSpin;
  bool found = false;
  for (uint32_t round = 1; m_QuitMode.load(std::memory_order_relaxed) == kQuitRunning; ++round) {
    if (HasWork()) {
      found = true;
      break;
    }
    for (int i = 0; i < 8; ++i) SpinWaitHint();
    if ((round & 15) == 0 && std::chrono::steady_clock::now() > end) break;
  }
  m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return found || HasWork();
}

bool JobSystem::RunNextJob() {
  AtomicNode* node = m_ReadyJobs->Pop();
  if (node == nullptr) return false;
  JobInfo* job = JobInfo::FromNode(node);
  // A ready job's group is running, so its tag is odd and the completion tag the next one.
  ExecuteJob(job, job->group->state.GetTag() + 1, 0);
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
    TryStartGroup(group, JobInfo::FromNode(state.head), state.tag, kJobQueueReference);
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
    const uint32_t jobs = RunnableJobs(group);
    // Behind the dependency rather than on the ready stack: a thread that popped such a job while the
    // dependency's own job sat lower on its stack would wait for it forever.
    if (HasRealDependency(group)) {
      ScheduleBehindDependency(group, first, last);
    } else {
      PushReady(first, last, jobs);
    }
  }
  DropQueueReference(group);
}

void* JobSystem::WorkerLoop(void* argument) {
  JobSystem* system = static_cast<JobSystem*>(argument);
  while (system->m_QuitMode.load(std::memory_order_acquire) != kQuitNow) {
    if (system->RunNextJob() || system->ProcessKickedGroup()) continue;
    if (system->m_QuitMode.load(std::memory_order_acquire) == kQuitWhenIdle) break;
    if (system->SpinForWork()) continue;
    // Nothing visible after the spin: whatever becomes runnable later is published through PushReady
    // or a kick, and both wake a sleeper unless a spinning worker will take it.
    system->m_WakeSemaphore.Acquire();
  }
  FlushThreadJobRecords();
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
  ReleaseJobGroup(m_DefaultDependency);
  m_DefaultDependency = nullptr;
  LockFreeQueue::Destroy(m_KickQueue);
  m_KickQueue = nullptr;
  LockFreeStack::Destroy(m_ReadyJobs);
  m_ReadyJobs = nullptr;
}
