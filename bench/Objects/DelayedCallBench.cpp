// The delayed-call queue against a plain scheduler, measured in the same run. Both keep a steady
// backlog of N pending calls with random delays under one second: every item advances the clock by
// 1/N seconds, queues one call and runs what has come due (on average one call). The peer is a
// std::multimap keyed by due time that does the same per-call work around the queue: the liveness
// lookup of the call's object in the instance-ID map under the registry lock, then the callback. So the
// ratio measures the queue itself (node allocation, ordering, the run's bookkeeping), not the lookup.
// At the end the program prints our time per item as a ratio of the peer's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/Object.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kDelayCount = 65536;
std::vector<float> gDelays;
Object* gOwner = nullptr;
long gCalls = 0;

void CountCall(Object* object, void* userData) {
  benchmark::DoNotOptimize(object);
  benchmark::DoNotOptimize(userData);
  ++gCalls;
}

Object* FindLive(int32_t instanceID) {
  return LookupObjectInMemory(instanceID);
}

void ScheduleOurs(benchmark::State& state) {
  const int backlog = static_cast<int>(state.range(0));
  auto* manager = static_cast<DelayedCallManager*>(
      ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
  FrameClock& clock = GetFrameClock();
  clock = FrameClock();
  const int32_t owner = gOwner->GetInstanceID();
  size_t next = 0;
  for (int i = 0; i < backlog; ++i)
    manager->CallDelayed(&CountCall, owner, nullptr, nullptr, kDelayedCallFrame, gDelays[next++ % kDelayCount], 0.0f);
  const double step = 1.0 / backlog;
  for (auto _ : state) {
    clock.frameTime += step;
    manager->CallDelayed(&CountCall, owner, nullptr, nullptr, kDelayedCallFrame, gDelays[next++ % kDelayCount], 0.0f);
    manager->Update(kDelayedCallFrame);
  }
  state.SetItemsProcessed(state.iterations());
  DestroySingleObject(manager);
}

struct PeerCall {
  DelayedCallback callback;
  void* userData;
  int32_t object;
};

void SchedulePeer(benchmark::State& state) {
  const int backlog = static_cast<int>(state.range(0));
  std::multimap<double, PeerCall> queue;
  double now = 0.0;
  const int32_t owner = gOwner->GetInstanceID();
  size_t next = 0;
  for (int i = 0; i < backlog; ++i)
    queue.emplace(now + gDelays[next++ % kDelayCount], PeerCall{&CountCall, nullptr, owner});
  const double step = 1.0 / backlog;
  for (auto _ : state) {
    now += step;
    queue.emplace(now + gDelays[next++ % kDelayCount], PeerCall{&CountCall, nullptr, owner});
    while (!queue.empty() && queue.begin()->first <= now) {
      const PeerCall call = queue.begin()->second;
      queue.erase(queue.begin());
      if (Object* object = FindLive(call.object)) call.callback(object, call.userData);
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per item, ours as a ratio of the peer's (below 1: ours is faster)\n");
  for (const char* backlog : {"1024", "16384"}) {
    const double m = reporter.NsPerItem("schedule/delayed_call_manager", backlog, 1);
    const double p = reporter.NsPerItem("schedule/multimap", backlog, 1);
    if (m < 0 || p <= 0) continue;
    std::printf("  queue+run vs std::multimap, backlog %-6s %8.2f ns vs %8.2f ns: ratio %.2f\n", backlog, m, p, m / p);
  }
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;

  std::mt19937 random(4711);
  std::uniform_real_distribution<float> delay(0.0f, 1.0f);
  for (int i = 0; i < kDelayCount; ++i) gDelays.push_back(delay(random));
  gOwner = ProduceObject(kClassIDEditorExtension, 0, kMemBaseObject, CreationMode::Register);

  benchmark::RegisterBenchmark("schedule/delayed_call_manager", ScheduleOurs)->Arg(1024)->Arg(16384);
  benchmark::RegisterBenchmark("schedule/multimap", SchedulePeer)->Arg(1024)->Arg(16384);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  benchmark::DoNotOptimize(gCalls);

  DestroySingleObject(gOwner);
  return result;
}
