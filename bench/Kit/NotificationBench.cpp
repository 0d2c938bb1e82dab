// A notification delivered to ten observers, against ten direct calls of the same function: the cost of
// the center's name match (a number per registration, the posted name looked up once) and its loop. The
// aim is at most twice the direct calls.
#include <benchmark/benchmark.h>

#include "Platform/Kit/NotificationCenter.h"

namespace {

struct Counter {
  int64_t count = 0;
};

void Count(void* observer, const KitNotification&) {
  auto* counter = static_cast<Counter*>(observer);
  benchmark::DoNotOptimize(++counter->count);
}

void BM_NotificationToTenObservers(benchmark::State& state) {
  KitNotificationCenter center;
  Counter counters[10];
  for (Counter& counter : counters) center.AddObserver(&counter, &Count, "KitApplicationDidBecomeActive");
  // Observers of other names are passed over, as in an application with several plug-ins.
  Counter other;
  center.AddObserver(&other, &Count, "kOrvexOnOpenURL");
  for (auto _ : state) center.Post("KitApplicationDidBecomeActive", nullptr);
  benchmark::DoNotOptimize(counters[9].count);
}
BENCHMARK(BM_NotificationToTenObservers);

void BM_TenDirectCalls(benchmark::State& state) {
  Counter counters[10];
  KitNotification notification{"KitApplicationDidBecomeActive", nullptr, nullptr};
  // Through a pointer the optimiser cannot see through, as the center's calls are.
  void (*volatile call)(void*, const KitNotification&) = &Count;
  for (auto _ : state)
    for (Counter& counter : counters) call(&counter, notification);
  benchmark::DoNotOptimize(counters[9].count);
}
BENCHMARK(BM_TenDirectCalls);

}  // namespace

BENCHMARK_MAIN();
