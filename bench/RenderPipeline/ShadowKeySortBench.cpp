// The shadow casters' draw-key sort of 100, 1,000, 5,000 and 10,000 keys against std::sort of the same keys on
// one thread, with the job system's workers running beside it as in a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/RenderPipeline/ShadowMapRendering.h"

namespace {

// Both benchmarks are registered once per size. kAimKeys has to be one of these sizes, since
// Unsorted builds lists for no others and the recorded aim looks its timing up by that number.
constexpr size_t kSizes[] = {100, 1000, 5000, 10000};
constexpr size_t kAimKeys = 10000;

// Builds the lists for all sizes on the first call and hands out const references afterwards, so
// both sorts start from identical keys. A count that is not in kSizes makes at() throw.
const std::vector<ShadowCasterDrawKey>& Unsorted(size_t count) {
  static const auto lists = [] {
    std::map<size_t, std::vector<ShadowCasterDrawKey>> out;
    for (const size_t n : kSizes) {
      // The generator is seeded afresh for each size, so a list does not depend on which sizes
      // come before it.
      std::mt19937 random(3);
      std::vector<ShadowCasterDrawKey>& keys = out[n];
      keys.resize(n);
      for (size_t i = 0; i < n; ++i)
        keys[i] = ShadowCasterDrawKey{MakeShadowCasterSortKey(random() % 16 == 0, random() % 40, static_cast<int32_t>(random() % 200),
                                                              static_cast<float>(random() % 10000) / 10000.0f),
                                      static_cast<int32_t>(i), static_cast<int64_t>(i)};
    }
    return out;
  }();
  return lists.at(count);
}

void SortOurs(benchmark::State& state) {
  const std::vector<ShadowCasterDrawKey>& unsorted = Unsorted(static_cast<size_t>(state.range(0)));
  std::vector<ShadowCasterDrawKey> work(unsorted.size());
  for (auto _ : state) {
    // The sort works in place, so each iteration has to restore the unsorted order or it would
    // time sorted input. The copy is timed here and in SortStd alike.
    std::copy(unsorted.begin(), unsorted.end(), work.begin());
    JobFence fence = SortShadowCasterKeys(work.data(), work.size());
    // The sort may still be running in jobs when the call returns. Without this wait the next
    // iteration's copy would overwrite keys being sorted, and the time would leave out unfinished
    // work.
    if (IsFenceArmed(fence)) SyncFence(fence);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void SortStd(benchmark::State& state) {
  const std::vector<ShadowCasterDrawKey>& unsorted = Unsorted(static_cast<size_t>(state.range(0)));
  std::vector<ShadowCasterDrawKey> work(unsorted.size());
  for (auto _ : state) {
    std::copy(unsorted.begin(), unsorted.end(), work.begin());
    // Only sortKey is compared, so keys that tie may end in either order.
    std::sort(work.begin(), work.end(),
              [](const ShadowCasterDrawKey& a, const ShadowCasterDrawKey& b) { return a.sortKey < b.sortKey; });
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void PrintRatios(const RatioReporter& r) {
  std::printf("\nSorting shadow caster keys against std::sort (time ratio, aim <= 1 at %zu keys):\n", kAimKeys);
  for (const size_t n : kSizes) {
    const std::string args = std::to_string(n);
    PrintRatioLine(r, args + " keys", "shadow_keys/ours", "shadow_keys/std", args);
    PrintRatioSpreadLine(r, args + " keys", "shadow_keys/ours", "shadow_keys/std", args);
  }
  RecordAim(r, "shadow caster key sort of 10,000 keys", "<= 1", "shadow_keys/ours", "shadow_keys/std",
            "std::sort, same keys, one thread", AimKind::kTime, std::to_string(kAimKeys));
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  CreateJobSystem(5);
  {
    // Before any timing, the largest list is sorted both ways. Only the sortKey values are
    // compared, because tied entries may be ordered differently by two correct sorts.
    std::vector<ShadowCasterDrawKey> a = Unsorted(kAimKeys), b = Unsorted(kAimKeys);
    JobFence fence = SortShadowCasterKeys(a.data(), a.size());
    if (IsFenceArmed(fence)) SyncFence(fence);
    std::sort(b.begin(), b.end(), [](const ShadowCasterDrawKey& x, const ShadowCasterDrawKey& y) { return x.sortKey < y.sortKey; });
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].sortKey != b[i].sortKey) {
        std::fprintf(stderr, "the key sort disagrees with std::sort at %zu\n", i);
        return 1;
      }
  }
  for (const size_t n : kSizes) {
    // Wall-clock time is used because CPU time of the calling thread would miss sorting done on
    // worker threads.
    benchmark::RegisterBenchmark("shadow_keys/ours", SortOurs)->Arg(static_cast<int64_t>(n))->UseRealTime();
    benchmark::RegisterBenchmark("shadow_keys/std", SortStd)->Arg(static_cast<int64_t>(n))->UseRealTime();
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
