// The forward loop's sort of 10,000 pass entries (the opaque comparison over draw items of two queues,
// random distances and eight static-batch keys) through the parallel sort with its workers, against std::sort with
// the same comparison on one thread. Prints entries per microsecond and the ratio of the times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/RenderPipeline/ForwardRenderLoop.h"
#include "Runtime/Foundation/Jobs/ParallelSort.h"

namespace {

constexpr size_t kEntries = 10000;

struct Lists {
  std::vector<DrawItem> items;
  std::vector<ForwardPassItem> unsorted;
  ForwardSortInput input{};

  Lists() : items(kEntries) {
    std::mt19937 random(5);
    for (size_t i = 0; i < kEntries; ++i) {
      DrawItem& item = items[i];
      item = DrawItem{};
      item.queue = static_cast<int16_t>(random() % 4 == 0 ? 2450 : 2000);
      item.sortDistance = -std::uniform_real_distribution<float>(1.0f, 4000.0f)(random);
      item.lightmapIndices = 0xFFFFFFFFu;
      // Materials and shaders are compared by instance ID only when both are set: fake pointers stay null.
      item.staticBatchKey = static_cast<int32_t>(random() % 8);
      unsorted.push_back(ForwardPassItem{nullptr, static_cast<int32_t>(i), kForwardPassFirstOfItem});
    }
    input = ForwardSortInput{items.data(), true};
  }
};

Lists& TheLists() {
  static Lists lists;
  return lists;
}

void SortParallel(benchmark::State& state) {
  Lists& lists = TheLists();
  std::vector<ForwardPassItem> work(kEntries);
  for (auto _ : state) {
    std::copy(lists.unsorted.begin(), lists.unsorted.end(), work.begin());
    JobFence fence =
        ParallelSort<ForwardPassItem, &CompareForwardOpaque>(work.data(), work.size(), &lists.input);
    if (IsFenceArmed(fence)) SyncFence(fence);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntries));
}

void SortStd(benchmark::State& state) {
  Lists& lists = TheLists();
  std::vector<ForwardPassItem> work(kEntries);
  const auto less = [&](const ForwardPassItem& a, const ForwardPassItem& b) {
    return CompareForwardOpaque(a, b, &lists.input);
  };
  for (auto _ : state) {
    std::copy(lists.unsorted.begin(), lists.unsorted.end(), work.begin());
    std::sort(work.begin(), work.end(), less);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntries));
}

void PrintRatios(const RatioReporter& r) {
  const double ours = r.NsPerItem("sort/parallel", "", 1);
  const double peer = r.NsPerItem("sort/std", "", 1);
  if (ours <= 0 || peer <= 0) return;
  std::printf("\nSorting %zu forward passes: %.1f entries/us parallel, %.1f entries/us std::sort; time ratio %.2f "
              "(aim <= 1)\n",
              kEntries, 1e3 / ours, 1e3 / peer, ours / peer);
  RecordAim(r, "parallel sort of 10,000 forward passes", "<= 1", "sort/parallel", "sort/std",
            "std::sort, same comparison, one thread");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  // The sort's own limit is four workers beside the calling thread.
  CreateJobSystem(5);
  {
    // Both orders must agree before either is timed.
    Lists& lists = TheLists();
    std::vector<ForwardPassItem> a = lists.unsorted, b = lists.unsorted;
    JobFence fence = ParallelSort<ForwardPassItem, &CompareForwardOpaque>(a.data(), a.size(), &lists.input);
    if (IsFenceArmed(fence)) SyncFence(fence);
    std::sort(b.begin(), b.end(),
              [&](const ForwardPassItem& x, const ForwardPassItem& y) { return CompareForwardOpaque(x, y, &lists.input); });
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].itemIndex != b[i].itemIndex) {
        std::fprintf(stderr, "the parallel sort disagrees with std::sort at %zu\n", i);
        return 1;
      }
  }
  benchmark::RegisterBenchmark("sort/parallel", SortParallel)->UseRealTime();
  benchmark::RegisterBenchmark("sort/std", SortStd)->UseRealTime();
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
