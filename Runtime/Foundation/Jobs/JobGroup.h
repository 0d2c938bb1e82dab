#pragma once
// The records a job system schedules: a group of jobs with its state, and the job records of a group.
//
// Group state and tags. A group's state is a (pointer, tag) pair with the layout of a LockFreeStack.
// With t the tag when a use begins (t is even): at t the pointer holds the group's own job chain; at
// t + 1 the jobs are running and the pointer holds the waiters (jobs of dependent groups and waiter
// records of sleeping threads); at t + 2 the group is complete, and the next use of the recycled group
// begins there. A fence carries t + 2, so it stays done after its group has been recycled and reused:
// tags only grow.
//
// Job count. A group counts its jobs not yet finished, + 1 for the combine function (a record of a
// for-each group may stand for a range of its jobs and counts as that many); bit 31 is set
// while a queue link (the kick queue, or a batch's chain on its way there) still refers to the group.
// Only threads running the group's jobs change the count once it is kicked (a thread that starts the
// group from its queue link clears bit 31 with its own job's decrement), so the thread running the
// last counted job is alone with the count and needs no locked operation on it.
//
// Who returns the group. The group goes back to the free list when the count reaches 0 with bit 31
// clear, which only the thread that brings it there may do. A queue link that lets go of a started
// group without running a job of it does not touch the count: while the group runs it pushes a
// link-released record onto the waiters, and the thread that completes the group, finding it there,
// returns the group; once the group has completed, the completing thread has left it to the link, and
// the link's holder returns it. The completing swap decides which of the two happened.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/AtomicNode.h"
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"

using JobFunction = void (*)(void* data);
using JobForEachFunction = void (*)(void* data, unsigned index);
using JobCombineFunction = void (*)(void* data);

class Semaphore;
struct JobGroup;

// Bit 31 of a group's job count while a queue link refers to it.
constexpr uint32_t kJobQueueReference = 0x80000000u;
constexpr uint32_t kJobCountMask = ~kJobQueueReference;

// What a job record calls when it runs.
enum class JobKind : int32_t {
  kSingle,   // function(data)
  kForEach,  // forEachFunction(data, i) for every i in [index, indexEnd)
  kWaiter,   // not a job: signals the semaphore in data when the group it waits for completes
  kLinkReleased,  // not a job: the queue link let go while the group ran; its completer returns it
};

// A job record. The first word is the link, so records travel through LockFreeStacks cast to
// AtomicNode*; the link is only ever accessed atomically, since a popper may still read it after the
// record has left a stack. The other fields belong to whoever holds the record. A cache line each:
// neighbouring records are mostly held by different threads.
struct alignas(64) JobInfo {
  JobInfo* next;
  union {
    JobFunction function;
    JobForEachFunction forEachFunction;
  };
  void* data;
  JobKind kind;
  int32_t index;
  JobGroup* group;
  uint32_t indexEnd;

  void SetFunction(JobFunction f, void* d) {
    kind = JobKind::kSingle;
    function = f;
    data = d;
    index = 0;
  }
  void SetForEach(JobForEachFunction f, void* d, uint32_t first, uint32_t end) {
    kind = JobKind::kForEach;
    forEachFunction = f;
    data = d;
    index = static_cast<int32_t>(first);
    indexEnd = end;
  }
  void SetWaiter(Semaphore* waiter) {
    kind = JobKind::kWaiter;
    function = nullptr;
    data = waiter;
    index = 0;
    group = nullptr;
  }
  void SetLinkReleased() {
    kind = JobKind::kLinkReleased;
    function = nullptr;
    data = nullptr;
    index = 0;
    group = nullptr;
  }
  // Runs the record's jobs; returns how many, the amount its group's job count drops by.
  uint32_t Call() const {
    if (kind != JobKind::kForEach) {
      function(data);
      return 1;
    }
    for (uint32_t i = static_cast<uint32_t>(index); i < indexEnd; ++i) forEachFunction(data, i);
    return indexEnd - static_cast<uint32_t>(index);
  }

  AtomicNode* AsNode() { return reinterpret_cast<AtomicNode*>(this); }
  static JobInfo* FromNode(AtomicNode* node) { return reinterpret_cast<JobInfo*>(node); }
  JobInfo* LoadNext() const { return __atomic_load_n(&next, __ATOMIC_RELAXED); }
  void StoreNext(JobInfo* value) { __atomic_store_n(&next, value, __ATOMIC_RELAXED); }
};

// How JobSystem::KickJobGroup hands a group over.
enum class JobKickMode : int32_t {
  kQueued = 0,  // through the kick queue: a worker (or a waiting thread) starts the group
  kNow = 1,     // the jobs go straight to the ready jobs, or behind the dependency
};

// Allocated with its link, recycled, and freed only when the engine's job system is destroyed. The
// fields other than the state are written by whoever holds the group (its creator before the kick,
// the thread that starts it) and may be read by threads holding a stale pointer, so they are relaxed
// atomics; the ordering comes from the state's compare-and-swap. Whole cache lines, for the same
// reason as the records.
// One line exactly: a group comes back from the thread that ran it, so every line it spans is a miss
// for the thread that schedules it next. The kick mode is not kept: no path reads it back.
struct alignas(64) JobGroup {
  LockFreeStack state;
  std::atomic<uint32_t> jobCount{0};
  std::atomic<int32_t> dependencyTag{0};
  std::atomic<JobInfo*> lastJob{nullptr};
  std::atomic<JobCombineFunction> combineFunction{nullptr};
  std::atomic<void*> combineData{nullptr};
  // The node that carries the group through the queues and the free list (payload word 0 = group).
  std::atomic<AtomicNode*> link{nullptr};
  std::atomic<JobGroup*> dependency{nullptr};
};
static_assert(sizeof(JobGroup) == 64, "a group is one cache line");

// The completion handle of scheduled jobs. An empty fence (null group) is done.
struct JobFence {
  JobGroup* group = nullptr;
  int32_t tag = 0;
};

// Tags are 64-bit in the state and 32-bit in fences; tags only grow, so the low halves decide.
inline bool TagIs(uint64_t tag, int32_t fenceTag, uint32_t back) {
  return static_cast<uint32_t>(tag) == static_cast<uint32_t>(fenceTag) - back;
}

// Tag, then pointer, as two plain loads instead of a locked read of the pair. Every use either owns
// the group or goes on to a compare-and-swap against the values, which fails if the pair changed in
// between: a group's created state only ever changes by being started.
inline LockFreeStack::Pair ReadState(const JobGroup* group) {
  LockFreeStack::Pair pair;
  pair.tag = group->state.GetTag();
  pair.head = group->state.Peek();
  return pair;
}

// The cheap polls read the tag word alone; once one shows the use has completed, an acquire load of
// the node word makes the completing thread's writes (the job's results) visible to this one: it is
// the address the completing compare-and-swap wrote the whole pair at, so the load reads that pair or
// a later one, and whatever wrote a later one was itself ordered after the completion (the group is
// recycled only after it). No locked read is needed.
inline void SynchronizeWithCompletion(const JobGroup* group) { (void)group->state.Peek(); }

// Jobs of a group that has not run yet, without the combine function's count.
inline uint32_t RunnableJobs(const JobGroup* group) {
  return (group->jobCount.load(std::memory_order_relaxed) & kJobCountMask) -
         (group->combineFunction.load(std::memory_order_relaxed) != nullptr ? 1u : 0u);
}

// The calling thread's waiter semaphore, made on first use; it lives as long as the process.
Semaphore* GetThreadJobWaiter();
