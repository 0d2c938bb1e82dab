// The job system against a widely used task library with the same number of threads, and against a
// plain serial loop, measured in the same run: empty jobs scheduled one by one (the per-job cost) and
// through a batch, a fan-out of 10 000 tiny jobs in one step, a frame's dependency chain of 20 groups
// of 64 small jobs, and a parallel range over about 1 ms of work (the speed-up). The program ends by printing our times as ratios of the peer's and the
// speed-ups.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_group.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/TaggedNodePointer.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kEmptyJobs = 1000;
constexpr int kFanOutJobs = 10000;
constexpr int kRangeMinimumItems = 1;
constexpr int kFrameGroups = 20;
constexpr int kFrameJobsPerGroup = 64;

std::atomic<uint64_t> gSink{0};
int64_t gItemsPerMillisecond = 1;
std::vector<uint64_t> gFanOutSlots(kFanOutJobs);

void EmptyJob(void*) {}

// A stand-in for real per-item work that the optimiser cannot drop.
inline uint64_t ItemWork(uint64_t seed) {
  uint64_t x = seed | 1;
  for (int i = 0; i < 64; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
  return x;
}

void RunItems(int64_t first, int64_t count) {
  uint64_t sum = 0;
  for (int64_t i = first; i < first + count; ++i) sum += ItemWork(static_cast<uint64_t>(i));
  gSink.fetch_add(sum, std::memory_order_relaxed);
}

// How many items make 1 ms of serial work on this machine.
void CalibrateItems() {
  int64_t items = 1024;
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    RunItems(0, items);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > 20.0) {
      gItemsPerMillisecond = static_cast<int64_t>(static_cast<double>(items) / ms);
      return;
    }
    items *= 2;
  }
}

// --- empty jobs, scheduled one by one -------------------------------------------------------------

void EmptyOurs(benchmark::State& state) {
  std::vector<JobFence> fences(kEmptyJobs);
  for (auto _ : state) {
    for (JobFence& fence : fences) ScheduleJob(fence, &EmptyJob, nullptr);
    for (JobFence& fence : fences) SyncFence(fence);
  }
  state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

// The same jobs handed over the way many small jobs are meant to be: one enqueue and one wake-up.
void EmptyBatchOurs(benchmark::State& state) {
  std::vector<JobFence> fences(kEmptyJobs);
  for (auto _ : state) {
    {
      JobBatch batch(0, JobBatch::kNeverKick);
      for (JobFence& fence : fences) batch.ScheduleJobDepends(fence, &EmptyJob, nullptr, JobFence{});
    }
    for (JobFence& fence : fences) SyncFence(fence);
  }
  state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void EmptyPeer(benchmark::State& state) {
  for (auto _ : state) {
    tbb::task_group group;
    for (int i = 0; i < kEmptyJobs; ++i) group.run([] {});
    group.wait();
  }
  state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void EmptySerial(benchmark::State& state) {
  void (*volatile function)(void*) = &EmptyJob;
  for (auto _ : state) {
    for (int i = 0; i < kEmptyJobs; ++i) function(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

// --- what the rules force, and nothing else ---------------------------------------------------------
//
// The least a job system keeping our rules can do per empty job with the same threads: a recycled
// group record per job (no allocation once warm); a first-in first-out queue of the groups' links that
// any thread may enqueue to and take from (producers exchange the tail, consumers swap a tagged head, the
// link handed out being the dummy); a state word per group that moves created -> running -> complete
// with the use's tag, so a fence stays done after its group is reused, started by one compare-and-swap
// (a waiting thread and a queue consumer race for it) and completed by one exchange (which tells the
// completer whether the queue link let go meanwhile); the group back on a free list once neither its
// link nor its run refers to it; a waiting thread running its own group when nobody started it; and a
// full fence before every kick's look for sleeping workers. It keeps no job records apart from the
// groups, no dependencies, no combine functions, no waiter lists and no ready stack, and its workers
// idle the way ours do (pause, then yield, then sleep), so the line is a floor for ours.
namespace reference {

struct Group;

struct alignas(64) Link {
  std::atomic<Link*> next{nullptr};
  std::atomic<Group*> group{nullptr};
};

// State word: the use's tag (t created, t + 1 running, t + 2 complete, t even) with kCreated on while
// the use has not started and kLinkLet on when the queue link let go while the group ran.
constexpr uint64_t kCreated = uint64_t{1} << 62;
constexpr uint64_t kLinkLet = uint64_t{1} << 63;

struct alignas(64) Group {
  std::atomic<uint64_t> state{0};
  JobFunction function = nullptr;
  void* data = nullptr;
  Link* link = nullptr;
  Group* freeNext = nullptr;
};

struct Fence {
  Group* group = nullptr;
  uint64_t doneTag = 0;
};

class Queue {
 public:
  Queue() {
    m_Head.Initialize(reinterpret_cast<AtomicNode*>(&m_FirstDummy), 0);
    m_Tail.store(&m_FirstDummy, std::memory_order_relaxed);
  }

  bool IsEmpty() const { return Head()->next.load(std::memory_order_acquire) == nullptr; }

  void EnqueueRange(Link* first, Link* last) {
    last->next.store(nullptr, std::memory_order_relaxed);
    Link* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    previous->next.store(first, std::memory_order_release);
  }

  Link* Dequeue() {
    TaggedNodePointer::Pair seen = m_Head.LoadHalves();
    for (;;) {
      Link* dummy = reinterpret_cast<Link*>(seen.head);
      Link* next = dummy->next.load(std::memory_order_acquire);
      if (next == nullptr) {
        const TaggedNodePointer::Pair now = m_Head.LoadHalves();
        if (now.head == seen.head && now.tag == seen.tag) return nullptr;
        seen = now;
        continue;
      }
      Group* group = next->group.load(std::memory_order_relaxed);
      if (m_Head.Swap(seen, reinterpret_cast<AtomicNode*>(next), seen.tag + 1)) {
        dummy->group.store(group, std::memory_order_relaxed);
        return dummy;
      }
    }
  }

 private:
  Link* Head() const { return reinterpret_cast<Link*>(m_Head.LoadNode()); }
  TaggedNodePointer m_Head;
  alignas(64) std::atomic<Link*> m_Tail{nullptr};
  // Handed on to some group as its link by the first dequeue, so it lives as long as the queue.
  Link m_FirstDummy;
};

// Free groups: per thread, a chain being taken from and a chain of groups given back, the latter
// handed on whole through one shared stack (a push is one compare-and-swap, a take one exchange of
// everything, neither open to ABA).
constexpr int kHandOff = 64;
struct FreeGroups {
  Group* taking = nullptr;
  Group* given = nullptr;
  Group* givenLast = nullptr;
  int givenCount = 0;
};
thread_local FreeGroups tFree;
std::atomic<Group*> gSharedFree{nullptr};
std::vector<std::unique_ptr<Group[]>> gGroupChunks;
std::vector<std::unique_ptr<Link[]>> gLinkChunks;

Group* Take() {
  if (tFree.taking == nullptr) {
    if (tFree.given != nullptr) {
      tFree.taking = tFree.given;
      tFree = FreeGroups{tFree.taking, nullptr, nullptr, 0};
    } else {
      tFree.taking = gSharedFree.exchange(nullptr, std::memory_order_acquire);
    }
    if (tFree.taking == nullptr) {
      // Only the scheduling thread takes, so the chunks need no lock.
      constexpr int kChunk = 256;
      gGroupChunks.emplace_back(new Group[kChunk]);
      gLinkChunks.emplace_back(new Link[kChunk]);
      for (int i = 0; i < kChunk; ++i) {
        Group* g = &gGroupChunks.back()[i];
        g->link = &gLinkChunks.back()[i];
        g->link->group.store(g, std::memory_order_relaxed);
        g->state.store(2, std::memory_order_relaxed);
        g->freeNext = tFree.taking;
        tFree.taking = g;
      }
    }
  }
  Group* g = tFree.taking;
  tFree.taking = g->freeNext;
  return g;
}

void Recycle(Group* g) {
  g->freeNext = tFree.given;
  if (tFree.given == nullptr) tFree.givenLast = g;
  tFree.given = g;
  if (++tFree.givenCount < kHandOff) return;
  Group* top = gSharedFree.load(std::memory_order_relaxed);
  do {
    tFree.givenLast->freeNext = top;
  } while (!gSharedFree.compare_exchange_weak(top, tFree.given, std::memory_order_release, std::memory_order_relaxed));
  tFree.given = tFree.givenLast = nullptr;
  tFree.givenCount = 0;
}

Queue* gQueue = nullptr;
std::atomic<int32_t> gSleepers{0};
std::atomic<uint32_t> gWakeups{0};
std::atomic<bool> gQuit{false};
std::vector<std::thread> gWorkers;

// A group of this use, not started yet: returns whether this thread ran it (and so completed it).
bool TryRun(Group* g, uint64_t created, bool holdsLink) {
  uint64_t expected = created | kCreated;
  if (!g->state.compare_exchange_strong(expected, created + 1, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  g->function(g->data);
  const uint64_t before = g->state.exchange(created + 2, std::memory_order_acq_rel);
  if (holdsLink || (before & kLinkLet) != 0) Recycle(g);
  return true;
}

void ProcessLink(Link* link) {
  Group* g = link->group.load(std::memory_order_relaxed);
  g->link = link;
  uint64_t s = g->state.load(std::memory_order_acquire);
  if ((s & kCreated) != 0 && TryRun(g, s & ~kCreated, true)) return;
  s = g->state.load(std::memory_order_acquire);
  // Running elsewhere: leave the group to its completer, unless it completes first.
  if ((s & 1) != 0 && g->state.compare_exchange_strong(s, s | kLinkLet, std::memory_order_acq_rel)) return;
  Recycle(g);
}

void Wake(int32_t jobs) {
  if (jobs <= 0 || gWorkers.empty()) return;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (gSleepers.load(std::memory_order_relaxed) > 0) {
    gWakeups.fetch_add(1, std::memory_order_release);
    gWakeups.notify_one();
  }
}

void WorkerLoop() {
  while (!gQuit.load(std::memory_order_relaxed)) {
    if (Link* link = gQueue->Dequeue()) {
      ProcessLink(link);
      continue;
    }
    // The same idle policy as the job system's workers: pause, then yield, then sleep.
    const auto start = std::chrono::steady_clock::now();
    bool found = false;
    for (uint32_t round = 1; !found && !gQuit.load(std::memory_order_relaxed); ++round) {
      if (!gQueue->IsEmpty()) {
        found = true;
        break;
      }
      const auto now = (round & 15) == 0 ? std::chrono::steady_clock::now() : start;
      if (now - start > std::chrono::microseconds(50)) break;
      if (now - start > std::chrono::microseconds(20)) {
        std::this_thread::yield();
      } else {
        for (int i = 0; i < 8; ++i) SpinWaitHint();
      }
    }
    if (found) continue;
    const uint32_t seen = gWakeups.load(std::memory_order_acquire);
    gSleepers.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (gQueue->IsEmpty() && !gQuit.load(std::memory_order_relaxed)) gWakeups.wait(seen, std::memory_order_acquire);
    gSleepers.fetch_sub(1, std::memory_order_relaxed);
  }
}

void Start(int workers) {
  gQueue = new Queue;
  for (int i = 0; i < workers; ++i) gWorkers.emplace_back(&WorkerLoop);
}

void Stop() {
  gQuit.store(true, std::memory_order_seq_cst);
  gWakeups.fetch_add(1, std::memory_order_release);
  gWakeups.notify_all();
  for (std::thread& worker : gWorkers) worker.join();
  gWorkers.clear();
  delete gQueue;
  gQueue = nullptr;
}

// A group of one job, ready to be linked into a kick.
Fence Create(JobFunction function, void* data) {
  Group* g = Take();
  g->function = function;
  g->data = data;
  const uint64_t tag = g->state.load(std::memory_order_relaxed) & ~(kCreated | kLinkLet);
  g->state.store(tag | kCreated, std::memory_order_relaxed);
  g->link->next.store(nullptr, std::memory_order_relaxed);
  return Fence{g, tag + 2};
}

void Sync(const Fence& fence) {
  Group* g = fence.group;
  const uint64_t s = g->state.load(std::memory_order_acquire);
  if (s == ((fence.doneTag - 2) | kCreated) && TryRun(g, fence.doneTag - 2, false)) return;
  while ((g->state.load(std::memory_order_acquire) & ~kLinkLet) == fence.doneTag - 1) SpinWaitHint();
}

}  // namespace reference

void EmptyReference(benchmark::State& state) {
  std::vector<reference::Fence> fences(kEmptyJobs);
  for (auto _ : state) {
    for (reference::Fence& fence : fences) {
      fence = reference::Create(&EmptyJob, nullptr);
      reference::gQueue->EnqueueRange(fence.group->link, fence.group->link);
      reference::Wake(1);
    }
    for (reference::Fence& fence : fences) reference::Sync(fence);
  }
  state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void EmptyBatchReference(benchmark::State& state) {
  std::vector<reference::Fence> fences(kEmptyJobs);
  for (auto _ : state) {
    reference::Link* first = nullptr;
    reference::Link* last = nullptr;
    for (reference::Fence& fence : fences) {
      fence = reference::Create(&EmptyJob, nullptr);
      reference::Link* link = fence.group->link;
      if (last != nullptr) last->next.store(link, std::memory_order_relaxed);
      if (first == nullptr) first = link;
      last = link;
    }
    reference::gQueue->EnqueueRange(first, last);
    reference::Wake(kEmptyJobs);
    for (reference::Fence& fence : fences) reference::Sync(fence);
  }
  state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

// --- fan-out of tiny jobs in one step ---------------------------------------------------------------

void TinyJob(void*, unsigned index) { gFanOutSlots[index] += ItemWork(index) & 1; }

void FanOutOurs(benchmark::State& state) {
  for (auto _ : state) {
    JobFence fence;
    ScheduleJobForEach(fence, &TinyJob, nullptr, kFanOutJobs);
    SyncFence(fence);
  }
  state.SetItemsProcessed(state.iterations() * kFanOutJobs);
}

void FanOutPeer(benchmark::State& state) {
  for (auto _ : state) {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, kFanOutJobs, 1),
        [](const tbb::blocked_range<int>& r) {
          for (int i = r.begin(); i != r.end(); ++i) TinyJob(nullptr, static_cast<unsigned>(i));
        },
        tbb::simple_partitioner());
  }
  state.SetItemsProcessed(state.iterations() * kFanOutJobs);
}

void FanOutSerial(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kFanOutJobs; ++i) TinyJob(nullptr, static_cast<unsigned>(i));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFanOutJobs);
}

// --- a frame: a chain of groups, each starting once the one before has completed --------------------

std::vector<uint64_t> gFrameSlots(kFrameGroups * kFrameJobsPerGroup);

// Each job reads what its slot's job in the group before wrote, as a frame's passes read the last one.
void FrameJob(void* data, unsigned index) {
  const int group = static_cast<int>(reinterpret_cast<intptr_t>(data));
  const size_t slot = static_cast<size_t>(group * kFrameJobsPerGroup) + index;
  const uint64_t before = group > 0 ? gFrameSlots[slot - kFrameJobsPerGroup] : index;
  gFrameSlots[slot] = ItemWork(before);
}

void FrameOurs(benchmark::State& state) {
  JobFence fences[kFrameGroups];
  for (auto _ : state) {
    // Everything is scheduled up front, as a frame does, and only the last fence is waited for.
    for (int g = 0; g < kFrameGroups; ++g) {
      const JobFence dependency = g > 0 ? fences[g - 1] : JobFence{};
      ScheduleJobForEachDepends(fences[g], &FrameJob, reinterpret_cast<void*>(static_cast<intptr_t>(g)),
                                kFrameJobsPerGroup, dependency);
    }
    SyncFence(fences[kFrameGroups - 1]);
    for (JobFence& fence : fences) ClearFenceWithoutSync(fence);
  }
  state.SetItemsProcessed(state.iterations() * kFrameGroups * kFrameJobsPerGroup);
}

// The peer's way to say "this group after that one": one task group per step, waited for before the
// next step starts.
void FramePeer(benchmark::State& state) {
  for (auto _ : state) {
    tbb::task_group group;
    for (int g = 0; g < kFrameGroups; ++g) {
      for (int i = 0; i < kFrameJobsPerGroup; ++i)
        group.run([g, i] { FrameJob(reinterpret_cast<void*>(static_cast<intptr_t>(g)), static_cast<unsigned>(i)); });
      group.wait();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrameGroups * kFrameJobsPerGroup);
}

void FrameSerial(benchmark::State& state) {
  for (auto _ : state) {
    for (int g = 0; g < kFrameGroups; ++g)
      for (int i = 0; i < kFrameJobsPerGroup; ++i)
        FrameJob(reinterpret_cast<void*>(static_cast<intptr_t>(g)), static_cast<unsigned>(i));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrameGroups * kFrameJobsPerGroup);
}

// --- a parallel range over about 1 ms of work -------------------------------------------------------

struct RangeWork {
  JobRange ranges[kMaxJobRanges];
};

void RangeJob(void* data, unsigned index) {
  const JobRange& range = static_cast<RangeWork*>(data)->ranges[index];
  RunItems(range.startIndex, range.itemCount);
}

void RangeOurs(benchmark::State& state) {
  RangeWork work;
  const int32_t items = static_cast<int32_t>(gItemsPerMillisecond);
  for (auto _ : state) {
    const int32_t count = ConfigureJobRanges(work.ranges, items, kRangeMinimumItems);
    JobFence fence;
    ScheduleJobForEach(fence, &RangeJob, &work, count);
    SyncFence(fence);
  }
  state.SetItemsProcessed(state.iterations());
}

void RangePeer(benchmark::State& state) {
  const int64_t items = gItemsPerMillisecond;
  for (auto _ : state) {
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, items),
                      [](const tbb::blocked_range<int64_t>& r) { RunItems(r.begin(), r.end() - r.begin()); });
  }
  state.SetItemsProcessed(state.iterations());
}

void RangeSerial(benchmark::State& state) {
  for (auto _ : state) RunItems(0, gItemsPerMillisecond);
  state.SetItemsProcessed(state.iterations());
}

// --- ratios -----------------------------------------------------------------------------------------

void PrintRatios(const RatioReporter& reporter) {
  auto ns = [&](const char* name) { return reporter.NsPerItem(name, "", 1); };
  std::printf("\nJob system (%d workers + the waiting thread) against the peer with as many threads\n",
              GetJobWorkerThreadCount());
  struct Row {
    const char* label;
    const char* ours;
    const char* peer;
    const char* serial;
  };
  const Row rows[] = {
      {"empty job, scheduled singly", "empty/ours", "empty/peer", "empty/serial"},
      {"empty job, through a batch", "empty/ours-batch", "empty/peer", "empty/serial"},
      {"fan-out of 10000 tiny jobs", "fanout/ours", "fanout/peer", "fanout/serial"},
      {"chain of 20 groups of 64 jobs", "frame/ours", "frame/peer", "frame/serial"},
      {"parallel range over ~1 ms", "range/ours", "range/peer", "range/serial"},
  };
  for (const Row& row : rows) {
    const double o = ns(row.ours), p = ns(row.peer), s = ns(row.serial);
    if (o <= 0 || p <= 0 || s <= 0) continue;
    std::printf("  %-30s ours %9.1f ns, peer %9.1f ns, serial %9.1f ns: ours/peer %.2f, speed-up ours %.2f, peer %.2f\n",
                row.label, o, p, s, o / p, s / o, s / p);
  }
  const double o = ns("range/ours"), s = ns("range/serial");
  if (o > 0 && s > 0 && GetJobWorkerThreadCount() > 0)
    std::printf("  parallel-range speed-up per worker: %.2f\n", s / o / GetJobWorkerThreadCount());
  RecordAim(reporter, "empty jobs through a batch", "<= 2", "empty/ours-batch", "empty/peer",
            "TBB with as many threads");
  RecordAim(reporter, "empty jobs scheduled singly", "<= 5", "empty/ours", "empty/peer", "TBB with as many threads");
  // The peer's waiting thread runs the jobs it spawned itself, newest first, while its workers steal
  // from the far end; our rules hand every group to a first-in first-out kick queue that workers and
  // waiting threads share. The reference keeps only that (see the reference namespace).
  std::printf("\nPer repetition, as a ratio of what the rules force with the same threads\n");
  PrintRatioSpreadLine(reporter, "empty job, scheduled singly", "empty/ours", "empty/reference");
  PrintRatioSpreadLine(reporter, "empty job, through a batch", "empty/ours-batch", "empty/reference-batch");
  // Singly, who runs a job (the worker right behind the kicks, or the waiting thread) is decided by a
  // race, here as in ours, and the reference's worker tends to win it and pay the lines the kicking
  // thread wrote: ours, whose waiting thread wins more often, can come out below it.
  RecordAim(reporter, "  reference: a kick queue, group records and fences only, singly", "(what the rules force)",
            "empty/reference", "empty/peer", "TBB with as many threads");
  RecordAim(reporter, "  empty jobs scheduled singly against that reference", "<= 1.2", "empty/ours",
            "empty/reference", "what the rules force");
  RecordAim(reporter, "  reference: a kick queue, group records and fences only, through a batch",
            "(what the rules force)", "empty/reference-batch", "empty/peer", "TBB with as many threads");
  RecordAim(reporter, "  empty jobs through a batch against that reference", "<= 1.2", "empty/ours-batch",
            "empty/reference-batch", "what the rules force");
}

// The processors this process may run on: a run pinned with taskset gives both systems the same few.
int AllowedProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return GetProcessorCount();
  return CPU_COUNT(&set);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  CreateJobSystem(AllowedProcessorCount());
  // The peer counts the calling thread among its threads, as our waiting thread runs jobs too.
  tbb::global_control peerThreads(tbb::global_control::max_allowed_parallelism,
                                  static_cast<size_t>(GetJobWorkerThreadCount() + 1));
  CalibrateItems();

  benchmark::RegisterBenchmark("empty/serial", EmptySerial)->UseRealTime();
  benchmark::RegisterBenchmark("empty/peer", EmptyPeer)->UseRealTime();
  benchmark::RegisterBenchmark("empty/ours", EmptyOurs)->UseRealTime();
  benchmark::RegisterBenchmark("empty/ours-batch", EmptyBatchOurs)->UseRealTime();
  benchmark::RegisterBenchmark("empty/reference", EmptyReference)->UseRealTime();
  benchmark::RegisterBenchmark("empty/reference-batch", EmptyBatchReference)->UseRealTime();
  benchmark::RegisterBenchmark("fanout/serial", FanOutSerial)->UseRealTime();
  benchmark::RegisterBenchmark("fanout/peer", FanOutPeer)->UseRealTime();
  benchmark::RegisterBenchmark("fanout/ours", FanOutOurs)->UseRealTime();
  benchmark::RegisterBenchmark("frame/serial", FrameSerial)->UseRealTime();
  benchmark::RegisterBenchmark("frame/peer", FramePeer)->UseRealTime();
  benchmark::RegisterBenchmark("frame/ours", FrameOurs)->UseRealTime();
  benchmark::RegisterBenchmark("range/serial", RangeSerial)->UseRealTime();
  benchmark::RegisterBenchmark("range/peer", RangePeer)->UseRealTime();
  benchmark::RegisterBenchmark("range/ours", RangeOurs)->UseRealTime();

  reference::Start(GetJobWorkerThreadCount());

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  reference::Stop();
  DestroyJobSystem();
  return result;
}
