// Destroying a 10,000-object hierarchy (2,500 game objects, each with a Transform and two components,
// in a tree three wide) against the plain peer: a loop that deletes 10,000 heap objects of the same
// sizes with a virtual destructor. Two measures of ours, in the same run, with one "BatchDeleteObjects"
// thread living through the whole run, as it lives through the engine's:
// - main thread: the DestroyObjectImmediate call alone; the memory is freed meanwhile on the thread;
// - total: the call plus waiting until the deletion thread has freed everything. A marker object
//   committed in a batch of its own after the hierarchy tells the waiting thread: the thread frees
//   batches in order, so when it runs the marker's destructor every earlier batch is freed. The marker
//   is made with the hierarchy, untimed: made after the destruction, its entry in the instance-ID map
//   would rebuild the map for the erasures (the shrink they leave to the next insertion) and free the
//   old bucket array, the first creation's cost, not the destruction's.
// Beside them, two parts of the total measured alone: the hand-off, one marker committed and waited for
// (waking the sleeping thread and hearing back from it); and the deletion thread's share, the freeing of
// a hierarchy unlinked while the thread was held.
// Building the hierarchy is outside the timed region. The program prints ours as ratios of the peer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"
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

// Its destructor runs on the deletion thread once every batch committed before its own is freed.
std::atomic<bool> gMarkerFreed{false};

class DrainMarker : public BenchComponent<kClassIDMeshFilter> {
 public:
  using BenchComponent::BenchComponent;
  ~DrainMarker() override { gMarkerFreed.store(true, std::memory_order_release); }
};

// Made before the destruction it is to follow (see the top of the file).
DrainMarker* MakeDrainMarker() {
  void* memory = AllocateWithLabel(sizeof(DrainMarker), 16, kMemBaseObject, 0, "", __LINE__);
  auto* marker = new (memory) DrainMarker(kMemBaseObject, CreationMode::Register);
  marker->AllocateInstanceID();
  return marker;
}

// Hands the thread the marker and waits until it is freed: spinning first, then giving the processor
// away between looks, so that on a busy machine the wait does not keep the deletion thread off it.
void WaitUntilDeletionThreadIsDone(DrainMarker* marker) {
  gMarkerFreed.store(false, std::memory_order_relaxed);
  BatchDelete batch = CreateBatchDelete(1);
  AddToBatchDelete(batch, marker);
  CommitBatchDelete(batch);
  for (int spins = 0; !gMarkerFreed.load(std::memory_order_acquire); ++spins) {
    if (spins < 10000) {
      SpinWaitHint();
    } else {
      Thread::Sleep(0.0);  // a yield
    }
  }
}

void WaitUntilDeletionThreadIsDone() { WaitUntilDeletionThreadIsDone(MakeDrainMarker()); }

void DestroyMainThread(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    state.ResumeTiming();
    DestroyObjectImmediate(root, false);
    state.PauseTiming();
    // Let the thread finish before the next build so that it does not compete with it.
    WaitUntilDeletionThreadIsDone();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void DestroyTotal(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    DrainMarker* marker = MakeDrainMarker();
    state.ResumeTiming();
    DestroyObjectImmediate(root, false);
    WaitUntilDeletionThreadIsDone(marker);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// Its destructor holds the deletion thread until the gate opens, so that batches committed behind it
// wait in the stream. It yields rather than sleeps: the opening should cost no timer's delay.
std::atomic<bool> gGateOpen{false};

class Gate : public BenchComponent<kClassIDMeshFilter> {
 public:
  using BenchComponent::BenchComponent;
  ~Gate() override {
    while (!gGateOpen.load(std::memory_order_acquire)) Thread::Sleep(0.0);  // a yield
  }
};

void CommitGate() {
  void* memory = AllocateWithLabel(sizeof(Gate), 16, kMemBaseObject, 0, "", __LINE__);
  auto* gate = new (memory) Gate(kMemBaseObject, CreationMode::Register);
  gate->AllocateInstanceID();
  // Without the thread the gate is freed where it is committed, and must not hold that thread.
  gGateOpen.store(!IsBatchDeleteThreadRunning(), std::memory_order_relaxed);
  BatchDelete batch = CreateBatchDelete(1);
  AddToBatchDelete(batch, gate);
  CommitBatchDelete(batch);
}

// The deletion thread's share of the total alone: the hierarchy is unlinked (untimed) while the thread
// is held, then the thread, woken, frees it all (each object's destructor and labelled free, which the
// rules leave to it) and is heard back from.
void DeletionThreadShare(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    DrainMarker* marker = MakeDrainMarker();
    CommitGate();
    DestroyObjectImmediate(root, false);
    // As after a destruction's last commit: the thread has had the batches for a while.
    Thread::Sleep(0.001);
    state.ResumeTiming();
    gGateOpen.store(true, std::memory_order_release);
    WaitUntilDeletionThreadIsDone(marker);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// What the total's wait costs with nothing else to free: the thread, asleep as it is between
// destructions, is woken by one commit, frees the marker and is heard back from.
void HandOffOnly(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // As after a hierarchy's build: the thread has long gone to sleep.
    DrainMarker* marker = MakeDrainMarker();
    Thread::Sleep(0.001);
    state.ResumeTiming();
    WaitUntilDeletionThreadIsDone(marker);
  }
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
  PrintRatioLine(reporter, "(of the total: the hand-off alone vs delete loop)", "destroy/hand_off_only",
             "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "(of the total: the deletion thread's share alone vs delete loop)",
                 "destroy/deletion_thread_share", "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "total vs the deletion thread's share alone", "destroy/total", "destroy/deletion_thread_share");
  RecordAim(reporter, "destroying 10k objects, total with the deletion thread", "<= 4", "destroy/total",
            "destroy/delete_loop_peer", "a delete loop");
  RecordAim(reporter, "  of it, the main thread's share", "-", "destroy/main_thread", "destroy/delete_loop_peer",
            "a delete loop");
  // The total cannot go below waking the sleeping deletion thread and hearing back from it, nor below
  // the thread's own share: the destructors and labelled frees the rules leave to it.
  RecordAim(reporter, "  reference: the hand-off to the sleeping deletion thread", "(what the total includes)",
            "destroy/hand_off_only", "destroy/delete_loop_peer", "a delete loop");
  RecordAim(reporter, "  reference: the deletion thread's share alone", "(what the total includes)",
            "destroy/deletion_thread_share", "destroy/delete_loop_peer", "a delete loop");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  InitializeBatchDelete();

  benchmark::RegisterBenchmark("destroy/main_thread", DestroyMainThread)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/total", DestroyTotal)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/hand_off_only", HandOffOnly)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/deletion_thread_share", DeletionThreadShare)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/delete_loop_peer", DeletePeer)->UseRealTime()->Iterations(40);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  ShutdownBatchDelete();
  return result;
}
