// The workers of a job system and the two places they find work: the ready jobs and the kick queue.
#include "Runtime/Foundation/Jobs/JobSystem.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "Runtime/Foundation/Jobs/JobRecords.h"
#include "Runtime/Foundation/Threads/PrefetchForWrite.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace {

// How long an idle worker keeps looking for work before it sleeps. A frame kicks its jobs in bursts a
// few microseconds apart; a worker that slept at the first empty look would make nearly every kick pay
// for a wake-up and a context switch. Short enough that an idle system gives its processors back at
// once on any human scale.
constexpr std::chrono::microseconds kIdleSpin{50};
// For the first part of that look a worker only pauses between polls, which catches the next job of a
// burst at once. After it, it gives its processor up between polls: on a busy machine a worker spinning
// in pauses keeps the threads it is waiting for (the one scheduling the work, or another worker's job)
// from running.
constexpr std::chrono::microseconds kPauseSpin{20};

// Sleepers one kick wakes at most. Each worker woken with work still waiting wakes the next, so a large
// kick reaches every sleeper without the scheduling thread paying for every wake-up, and on a busy
// machine workers come in as fast as they get a processor rather than all at once.
constexpr int32_t kWakesPerKick = 2;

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
  // Paired with the fences in SpinForWork and SleepUntilWoken: a worker that stops looking either saw
  // the work published before this call, or is seen here, spinning or counted as a sleeper.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // While every worker is awake the semaphore's line sits unchanged in every cache, so a busy frame's
  // kicks read it for free; the spinning count changes with nearly every job and is read only when
  // somebody could be woken.
  if (!m_WakeSemaphore.HasSleepers()) return;
  n = std::min(n - m_SpinningWorkers.load(std::memory_order_relaxed), kWakesPerKick);
  if (n > 0) m_WakeSemaphore.Release(n);
}

void JobSystem::SleepUntilWoken() {
  if (!m_WakeSemaphore.AnnounceSleep()) return;
  // Counted as a sleeper from here on, so a kick that this look misses wakes somebody.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Work that came in after the spin looked, and whose kick saw no sleeper: give the wake-up back.
  // It may let another sleeper through instead of this one, which then takes the work.
  if (HasWork()) m_WakeSemaphore.Release(1);
  m_WakeSemaphore.Sleep();
}

bool JobSystem::HasWork() const {
  return m_Offer.load(std::memory_order_relaxed) != nullptr || !m_ReadyJobs->IsEmpty() || !m_KickQueue->IsEmpty();
}

bool JobSystem::Offer(JobOffer* offer) {
  if (m_SpinningWorkers.load(std::memory_order_relaxed) <= 0) return false;
  JobOffer* none = nullptr;
  if (!m_Offer.compare_exchange_strong(none, offer, std::memory_order_seq_cst, std::memory_order_relaxed))
    return false;
  // The worker counted above may have ended its look since, and gone to sleep without seeing the offer.
  // A worker leaving its look leaves the count before it looks a last time, so either it sees the offer
  // then or this sees it gone: a true offer is always taken unless withdrawn. Cheap: the exchange is a
  // full barrier already, and the line was read just before (it misses only when a worker has moved on).
  if (m_SpinningWorkers.load(std::memory_order_seq_cst) > 0) return true;
  return !Withdraw(offer);
}

bool JobSystem::Withdraw(JobOffer* offer) {
  // Taken already, as usual: the word has moved on from this offer for good, and an exchange would only
  // take its line from the workers polling it.
  if (m_Offer.load(std::memory_order_relaxed) != offer) return false;
  JobOffer* expected = offer;
  return m_Offer.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed, std::memory_order_relaxed);
}

bool JobSystem::RunOffer() {
  JobOffer* offer = m_Offer.load(std::memory_order_relaxed);
  if (offer == nullptr) return false;
  // Only the taker reads the offer: one withdrawn meanwhile may be gone, and the exchange fails then. A
  // prefetch reads nothing, so the offer's line may come while the exchange takes the word's; it is
  // asked for writing, as an offer's work usually counts itself in beside it.
  PrefetchForWrite(offer);
  if (!m_Offer.compare_exchange_strong(offer, nullptr, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  offer->run(offer->data);
  return true;
}

bool JobSystem::SpinForWork() {
  m_SpinningWorkers.fetch_add(1, std::memory_order_seq_cst);
  const auto start = std::chrono::steady_clock::now();
  const auto yieldAfter = start + kPauseSpin;
  const auto end = start + kIdleSpin;
  bool found = false;
  bool yielding = false;
  for (uint32_t round = 1; m_QuitMode.load(std::memory_order_relaxed) == kQuitRunning; ++round) {
    if (HasWork()) {
      found = true;
      break;
    }
    if (yielding) {
      Thread::Sleep(0);
      if ((round & 3) == 0 && std::chrono::steady_clock::now() > end) break;
      continue;
    }
    // One pause between looks: a pause takes some 35 ns here, and every one more between looks is as
    // much again on a hand-over's start (the lines looked at stay in this cache until somebody writes).
    SpinWaitHint();
    if ((round & 127) == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now > end) break;
      yielding = now > yieldAfter;
    }
  }
  m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return found || HasWork();
}

bool JobSystem::RunNextJob() { return RunNextJob(false); }

bool JobSystem::ProcessKickedGroup() { return ProcessKickedGroup(false); }

// Called by a worker that has just found work after looking for it: when more is waiting and nobody is
// spinning to take it, it passes a wake-up on before it runs its own job.
void JobSystem::WakeAnotherIfWorkRemains() {
  if (!m_WakeSemaphore.HasSleepers() || !HasWork()) return;
  if (m_SpinningWorkers.load(std::memory_order_relaxed) > 0) return;
  m_WakeSemaphore.Release(1);
}

bool JobSystem::RunNextJob(bool wakeAnother) {
  AtomicNode* node = m_ReadyJobs->Pop();
  if (node == nullptr) return false;
  if (wakeAnother) WakeAnotherIfWorkRemains();
  JobInfo* job = JobInfo::FromNode(node);
  // A ready job's group is running, so its tag is odd and the completion tag the next one.
  ExecuteJob(job, job->group->state.GetTag() + 1, 0);
  return true;
}

bool JobSystem::ProcessKickedGroup(bool wakeAnother) {
  AtomicNode* link = m_KickQueue->Dequeue();
  if (link == nullptr) return false;
  if (wakeAnother) WakeAnotherIfWorkRemains();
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
  bool idle = false;
  while (system->m_QuitMode.load(std::memory_order_acquire) != kQuitNow) {
    if (system->RunOffer() || system->RunNextJob(idle) || system->ProcessKickedGroup(idle)) {
      idle = false;
      continue;
    }
    if (system->m_QuitMode.load(std::memory_order_acquire) == kQuitWhenIdle) break;
    idle = true;
    if (system->SpinForWork()) continue;
    // Nothing visible after the spin: whatever becomes runnable later is published through PushReady
    // or a kick, and both wake a sleeper unless a spinning worker will take it.
    system->SleepUntilWoken();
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
