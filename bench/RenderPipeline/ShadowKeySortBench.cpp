// The shadow casters' draw-key sort of 10,000 keys on the parallel sort (the calling thread and up to
// four workers) against std::sort of the same keys on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/RenderPipeline/ShadowMapRendering.h"

namespace {

constexpr size_t kKeys = 10000;

const std::vector<ShadowCasterDrawKey>& Unsorted() {
  static const std::vector<ShadowCasterDrawKey> keys = [] {
    std::mt19937 random(3);
    std::vector<ShadowCasterDrawKey> out(kKeys);
    for (size_t i = 0; i < kKeys; ++i)
      out[i] = ShadowCasterDrawKey{MakeShadowCasterSortKey(random() % 16 == 0, random() % 40, static_cast<int32_t>(random() % 200),
                                                           static_cast<float>(random() % 10000) / 10000.0f),
                                   static_cast<int32_t>(i), static_cast<int64_t>(i)};
    return out;
  }();
  return keys;
}

void SortParallel(benchmark::State& state) {
  std::vector<ShadowCasterDrawKey> work(kKeys);
  for (auto _ : state) {
    std::copy(Unsorted().begin(), Unsorted().end(), work.begin());
    JobFence fence = SortShadowCasterKeys(work.data(), work.size());
    if (IsFenceArmed(fence)) SyncFence(fence);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kKeys));
}

void SortStd(benchmark::State& state) {
  std::vector<ShadowCasterDrawKey> work(kKeys);
  for (auto _ : state) {
    std::copy(Unsorted().begin(), Unsorted().end(), work.begin());
    std::sort(work.begin(), work.end(),
              [](const ShadowCasterDrawKey& a, const ShadowCasterDrawKey& b) { return a.sortKey < b.sortKey; });
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kKeys));
}

void PrintRatios(const RatioReporter& r) {
  const double ours = r.NsPerItem("shadow_keys/parallel", "", 1);
  const double peer = r.NsPerItem("shadow_keys/std", "", 1);
  if (ours <= 0 || peer <= 0) return;
  std::printf("\nSorting %zu shadow caster keys: %.1f keys/us parallel, %.1f keys/us std::sort; time ratio %.2f "
              "(aim <= 1)\n",
              kKeys, 1e3 / ours, 1e3 / peer, ours / peer);
  RecordAim(r, "shadow caster key sort of 10,000 keys", "<= 1", "shadow_keys/parallel", "shadow_keys/std",
            "std::sort, same keys, one thread");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  CreateJobSystem(5);
  {
    std::vector<ShadowCasterDrawKey> a = Unsorted(), b = Unsorted();
    JobFence fence = SortShadowCasterKeys(a.data(), a.size());
    if (IsFenceArmed(fence)) SyncFence(fence);
    std::sort(b.begin(), b.end(), [](const ShadowCasterDrawKey& x, const ShadowCasterDrawKey& y) { return x.sortKey < y.sortKey; });
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].sortKey != b[i].sortKey) {
        std::fprintf(stderr, "the parallel key sort disagrees with std::sort at %zu\n", i);
        return 1;
      }
  }
  benchmark::RegisterBenchmark("shadow_keys/parallel", SortParallel)->UseRealTime();
  benchmark::RegisterBenchmark("shadow_keys/std", SortStd)->UseRealTime();
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
