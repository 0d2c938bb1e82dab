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
#include <vector>

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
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
  benchmark::RegisterBenchmark("fanout/serial", FanOutSerial)->UseRealTime();
  benchmark::RegisterBenchmark("fanout/peer", FanOutPeer)->UseRealTime();
  benchmark::RegisterBenchmark("fanout/ours", FanOutOurs)->UseRealTime();
  benchmark::RegisterBenchmark("frame/serial", FrameSerial)->UseRealTime();
  benchmark::RegisterBenchmark("frame/peer", FramePeer)->UseRealTime();
  benchmark::RegisterBenchmark("frame/ours", FrameOurs)->UseRealTime();
  benchmark::RegisterBenchmark("range/serial", RangeSerial)->UseRealTime();
  benchmark::RegisterBenchmark("range/peer", RangePeer)->UseRealTime();
  benchmark::RegisterBenchmark("range/ours", RangeOurs)->UseRealTime();

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
