// Destroying a 10,000-object hierarchy (2,500 game objects, each with a Transform and two components,
// in a tree three wide) against the plain peer: a loop that deletes 10,000 heap objects of the same
// sizes with a virtual destructor. Two measures of ours, in the same run:
// - main thread: the DestroyObjectImmediate call alone; the memory is freed meanwhile on the
//   "BatchDeleteObjects" thread;
// - total: the call plus waiting until the deletion thread has freed everything (its shutdown, which
//   also joins the thread: a small constant on top).
// Building the hierarchy is outside the timed region. The program prints ours as ratios of the peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <new>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kGameObjects = 2500;
constexpr int kObjects = kGameObjects * 4;

template <int ClassID>
class BenchComponent : public Component {
 public:
  using Component::Component;
  int GetClassID() const override { return ClassID; }
};

void AttachComponent(GameObject& gameObject, Component* component) {
  component->AllocateInstanceID();
  gameObject.AddComponentInternal(component);
}

template <int ClassID>
void AttachBenchComponent(GameObject& gameObject) {
  void* memory = AllocateWithLabel(sizeof(BenchComponent<ClassID>), 16, kMemBaseObject, 0, "", __LINE__);
  AttachComponent(gameObject, new (memory) BenchComponent<ClassID>(kMemBaseObject, CreationMode::Register));
}

GameObject* BuildHierarchy() {
  std::vector<GameObject*> made;
  made.reserve(kGameObjects);
  for (int i = 0; i < kGameObjects; ++i) {
    GameObject* g = CreateGameObjectWithComponents("node", "Transform", nullptr);
    AttachBenchComponent<kClassIDMeshFilter>(*g);
    AttachBenchComponent<kClassIDBoxCollider>(*g);
    if (i > 0) g->GetTransform()->SetParent(made[static_cast<size_t>((i - 1) / 3)]->GetTransform(), false);
    made.push_back(g);
  }
  return made[0];
}

void DestroyMainThread(benchmark::State& state) {
  InitializeBatchDelete();
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    state.ResumeTiming();
    DestroyObjectImmediate(root, false);
    state.PauseTiming();
    // Let the thread finish before the next build so that it does not compete with it.
    ShutdownBatchDelete();
    InitializeBatchDelete();
    state.ResumeTiming();
  }
  ShutdownBatchDelete();
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void DestroyTotal(benchmark::State& state) {
  InitializeBatchDelete();
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    state.ResumeTiming();
    DestroyObjectImmediate(root, false);
    ShutdownBatchDelete();
    state.PauseTiming();
    InitializeBatchDelete();
    state.ResumeTiming();
  }
  ShutdownBatchDelete();
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// What the total's wait costs with nothing to free: the shutdown and join of an idle thread.
void ThreadShutdownOnly(benchmark::State& state) {
  InitializeBatchDelete();
  for (auto _ : state) {
    ShutdownBatchDelete();
    state.PauseTiming();
    InitializeBatchDelete();
    state.ResumeTiming();
  }
  ShutdownBatchDelete();
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// The peer: objects of the same sizes, deleted one by one.
struct PeerBase {
  virtual ~PeerBase() = default;
};
template <size_t Size>
struct PeerObject : PeerBase {
  unsigned char payload[Size - sizeof(void*)] = {};
};

void DeletePeer(benchmark::State& state) {
  std::vector<PeerBase*> objects;
  objects.reserve(kObjects);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kGameObjects; ++i) {
      objects.push_back(new PeerObject<sizeof(GameObject)>());
      objects.push_back(new PeerObject<sizeof(Transform)>());
      objects.push_back(new PeerObject<sizeof(BenchComponent<kClassIDMeshFilter>)>());
      objects.push_back(new PeerObject<sizeof(BenchComponent<kClassIDBoxCollider>)>());
    }
    state.ResumeTiming();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) delete *it;
    benchmark::ClobberMemory();
    objects.clear();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per destroyed object, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioLine(reporter, "main thread vs delete loop", "destroy/main_thread", "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "total with the deletion thread vs delete loop", "destroy/total", "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "(of the total: idle thread shutdown vs delete loop)", "destroy/thread_shutdown_only",
             "destroy/delete_loop_peer");
  RecordAim(reporter, "destroying 10k objects, total with the deletion thread", "<= 4", "destroy/total",
            "destroy/delete_loop_peer", "a delete loop");
  RecordAim(reporter, "  of it, the main thread's share", "-", "destroy/main_thread", "destroy/delete_loop_peer",
            "a delete loop");
  // The total cannot go below waking the deletion thread and joining it, measured here with nothing to free.
  RecordAim(reporter, "  reference: shutdown and join of the idle deletion thread", "(what the total includes)",
            "destroy/thread_shutdown_only", "destroy/delete_loop_peer", "a delete loop");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;

  benchmark::RegisterBenchmark("destroy/main_thread", DestroyMainThread)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/total", DestroyTotal)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/thread_shutdown_only", ThreadShutdownOnly)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/delete_loop_peer", DeletePeer)->UseRealTime()->Iterations(40);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);

  return result;
}
