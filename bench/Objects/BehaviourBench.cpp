// One update pass of the behaviour manager over 10,000 live behaviours (three execution-order keys),
// against the plain dispatch loops a fixed set of updatables would use: an array of (function,
// context) pairs and an array of pointers to objects with a virtual update. Every callee does the same
// work (one counter increment on its own object), and all objects are allocated one by one the same
// way, so the difference is the dispatch: the manager's intrusive lists and the re-linking that makes
// the walk safe against hooks changing the lists.
// At the end the program prints our time per behaviour as a ratio of each peer's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kBehaviourCount = 10000;
constexpr int32_t kKeys[] = {-1, 0, 100};

// Two behaviour classes, interleaved, so that neither our hook calls nor the peers' calls go to one
// target only.
template <int Step>
class BenchBehaviour : public Behaviour {
 public:
  using Behaviour::Behaviour;
  int GetClassID() const override { return kClassIDNetworkView; }
  void AddToManager() override {}
  void RemoveFromManager() override {}
  void Update() override { count += Step; }

  BehaviourListNode node{this};
  int count = 0;
};
using BenchBehaviourA = BenchBehaviour<1>;
using BenchBehaviourB = BenchBehaviour<2>;

// The peers' objects are as large as our behaviours, so that all three walks touch the same amount of
// memory and only the dispatch differs.
constexpr size_t kObjectSize = sizeof(BenchBehaviourA);

struct PeerVirtual {
  virtual ~PeerVirtual() = default;
  virtual void Update() = 0;
};
template <int Step>
struct PeerVirtualImpl : PeerVirtual {
  void Update() override { count += Step; }
  int count = 0;
  char padding[kObjectSize > 16 ? kObjectSize - 16 : 1];
};
struct PeerPlain {
  int count = 0;
  char padding[kObjectSize > 4 ? kObjectSize - 4 : 1];
};
template <int Step>
void PeerUpdate(void* context) {
  static_cast<PeerPlain*>(context)->count += Step;
}
struct PeerCall {
  void (*function)(void*);
  void* context;
};

BehaviourManager* gManager = nullptr;
std::vector<Behaviour*> gBehaviours;
std::vector<PeerVirtual*> gPeerVirtual;
std::vector<PeerPlain*> gPeerPlain;
std::vector<PeerCall> gPeerCalls;

template <class T>
T* Allocate() {
  void* memory = AllocateWithLabel(sizeof(T), 16, kMemBaseObject, 0, "", __LINE__);
  return new (memory) T();
}

void SetUp() {
  gManager = new BehaviourManager;
  for (int i = 0; i < kBehaviourCount; ++i) {
    const bool odd = (i & 1) != 0;
    Behaviour* behaviour;
    BehaviourListNode* node;
    if (odd) {
      void* memory = AllocateWithLabel(sizeof(BenchBehaviourB), 16, kMemBaseObject, 0, "", __LINE__);
      auto* b = new (memory) BenchBehaviourB(kMemBaseObject, CreationMode::Register);
      behaviour = b;
      node = &b->node;
    } else {
      void* memory = AllocateWithLabel(sizeof(BenchBehaviourA), 16, kMemBaseObject, 0, "", __LINE__);
      auto* a = new (memory) BenchBehaviourA(kMemBaseObject, CreationMode::Register);
      behaviour = a;
      node = &a->node;
    }
    behaviour->AllocateInstanceID();
    gManager->AddBehaviour(*node, kKeys[i % 3]);
    gBehaviours.push_back(behaviour);

    if (odd)
      gPeerVirtual.push_back(Allocate<PeerVirtualImpl<2>>());
    else
      gPeerVirtual.push_back(Allocate<PeerVirtualImpl<1>>());
    PeerPlain* plain = Allocate<PeerPlain>();
    gPeerPlain.push_back(plain);
    gPeerCalls.push_back({odd ? &PeerUpdate<2> : &PeerUpdate<1>, plain});
  }
}

void TearDown() {
  delete gManager;
  for (Behaviour* behaviour : gBehaviours) DestroySingleObject(behaviour);
  for (PeerVirtual* peer : gPeerVirtual) {
    peer->~PeerVirtual();
    FreeWithLabel(peer, kMemBaseObject);
  }
  for (PeerPlain* peer : gPeerPlain) FreeWithLabel(peer, kMemBaseObject);
}

void UpdateOurs(benchmark::State& state) {
  for (auto _ : state) {
    gManager->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void FunctionPointerPeer(benchmark::State& state) {
  for (auto _ : state) {
    for (const PeerCall& call : gPeerCalls) call.function(call.context);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void VirtualPeer(benchmark::State& state) {
  for (auto _ : state) {
    for (PeerVirtual* peer : gPeerVirtual) peer->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per behaviour, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioLine(reporter, "manager update vs function-pointer array", "behaviours/update/10000",
             "behaviours/function_pointer_peer");
  PrintRatioLine(reporter, "manager update vs virtual-call array", "behaviours/update/10000", "behaviours/virtual_peer");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  SetUp();

  benchmark::RegisterBenchmark("behaviours/update/10000", UpdateOurs);
  benchmark::RegisterBenchmark("behaviours/function_pointer_peer", FunctionPointerPeer);
  benchmark::RegisterBenchmark("behaviours/virtual_peer", VirtualPeer);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);

  TearDown();
  return result;
}
