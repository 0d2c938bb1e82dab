// Cloning a 1,000-object hierarchy (250 game objects, each with a Transform and two components in a
// tree three wide; every component holds a reference into the copied set and one out of it) against the
// plain peer: a deep copy of 1,000 heap objects of the same sizes whose inner pointers are redirected
// through a hash map from source to copy. Destroying the copy is outside the timed region. The program
// prints ours as a ratio of the peer, per copied object, over interleaved repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kGameObjects = 250;
// Each game object counts as four: itself, its Transform and the two components. Both runs report
// this figure per iteration, so their times are per copied object and can be divided directly.
constexpr int kObjects = kGameObjects * 4;

template <int ClassID>
class BenchComponent : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = ClassID;
  using Component::Component;
  int GetClassID() const override { return ClassID; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(inner, "inner");
    transfer.Transfer(outer, "outer");
    transfer.Transfer(weight, "weight");
  }
  PPtr<Object> inner;
  PPtr<Object> outer;
  float weight = 1.0f;
};
// Expanded once per transfer back end, this defines the matching VirtualTransfer overload, which
// passes the concrete type on so that the Transfer template above is instantiated for that back
// end.
#define DEFINE_BENCH_TRANSFER(unused, BackEnd)                             \
  template <int ClassID>                                                   \
  void BenchComponent<ClassID>::VirtualTransfer(BackEnd& transfer) {        \
    RunObjectTransfer(*this, transfer);                                    \
  }
ORVEX_TRANSFER_BACK_ENDS(DEFINE_BENCH_TRANSFER, )
#undef DEFINE_BENCH_TRANSFER

using FilterLike = BenchComponent<kClassIDMeshFilter>;
using ColliderLike = BenchComponent<kClassIDBoxCollider>;
using AssetLike = NamedObject;

template <class T>
Object* Produce(MemLabel label, CreationMode mode) {
  void* memory = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
  return new (memory) T(label, mode);
}

// The two component classes are not built by the engine: the benchmark gives them factories.
void InstallFactories() {
  // The registry hands out const records, and this write changes the shared record for the whole
  // process. Attach calls Produce directly, so building the source tree does not depend on these
  // factories.
  const_cast<ClassRecord*>(FindClassRecord(kClassIDMeshFilter))->factory = &Produce<FilterLike>;
  const_cast<ClassRecord*>(FindClassRecord(kClassIDBoxCollider))->factory = &Produce<ColliderLike>;
}

template <class T>
T* Attach(GameObject& gameObject) {
  // The component gets its instance ID before it joins the game object and before BuildHierarchy
  // makes references to it.
  T* component = static_cast<T*>(Produce<T>(kMemBaseObject, CreationMode::Register));
  component->AllocateInstanceID();
  gameObject.AddComponentInternal(component);
  return component;
}

GameObject* BuildHierarchy(Object& outside) {
  std::vector<GameObject*> made;
  std::vector<FilterLike*> filters;
  made.reserve(kGameObjects);
  for (int i = 0; i < kGameObjects; ++i) {
    GameObject* g = CreateGameObjectWithComponents("node", "Transform", nullptr);
    FilterLike* filter = Attach<FilterLike>(*g);
    ColliderLike* collider = Attach<ColliderLike>(*g);
    filter->outer = PPtr<Object>(&outside);
    collider->inner = PPtr<Object>(filter);
    if (i > 0) {
      // Three children per parent: objects 1 to 3 hang under 0, 4 to 6 under 1, and the last, 249,
      // under 82. The parent's index is always below i, so its entries in made and filters already
      // exist.
      GameObject* parent = made[static_cast<size_t>((i - 1) / 3)];
      g->GetTransform()->SetParent(parent->GetTransform(), false);
      filter->inner = PPtr<Object>(filters[static_cast<size_t>((i - 1) / 3)]);
    }
    made.push_back(g);
    filters.push_back(filter);
  }
  return made[0];
}

void CloneHierarchy(benchmark::State& state) {
  // This object stays outside the root's hierarchy, so the filters' outer references lead out of
  // the copied set. It therefore needs its own destruction after the root's.
  Object* outside = ProduceObject(kClassIDGameObject, 0, kMemBaseObject, CreationMode::Register);
  GameObject* root = BuildHierarchy(*outside);
  for (auto _ : state) {
    Object* clone = CloneObject(root);
    benchmark::DoNotOptimize(clone);
    state.PauseTiming();
    DestroyObjectImmediate(clone, false);
    state.ResumeTiming();
  }
  DestroyObjectImmediate(root, false);
  DestroySingleObject(outside);
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// The peer: the same tree as plain heap objects, copied and re-pointed.
struct PeerNode {
  // Nodes are deleted through PeerNode pointers although they are SizedPeer objects, so the
  // destructor has to be virtual.
  virtual ~PeerNode() = default;
  std::vector<PeerNode*> links;  // inner references: children, owner, components
  // Kept apart from links so that the remapping pass never looks it up; the copy constructor
  // carries the pointer over unchanged.
  PeerNode* outer = nullptr;
};
template <size_t Size>
struct SizedPeer : PeerNode {
  // Pads the node up to Size: with a 40-byte PeerNode, SizedPeer<64> gets 24 bytes here. A Size no
  // larger than the base still gets one byte, since an array cannot have zero length.
  unsigned char payload[Size > sizeof(PeerNode) ? Size - sizeof(PeerNode) : 1] = {};
};
using PeerFactory = PeerNode* (*)(const PeerNode&);
template <class T>
PeerNode* CopyPeer(const PeerNode& source) {
  // The cast is valid only if the source really is a T, which PeerTree::Add ensures by storing
  // node and factory together. The copied links still point at source nodes until DeepCopyPeer
  // redirects them.
  return new T(static_cast<const T&>(source));
}

struct PeerTree {
  // Runs parallel to factories: entry k of one belongs to entry k of the other. The tree has no
  // destructor, so whoever uses it must delete the nodes.
  std::vector<PeerNode*> nodes;
  std::vector<PeerFactory> factories;
  template <class T>
  PeerNode* Add() {
    nodes.push_back(new T());
    factories.push_back(&CopyPeer<T>);
    return nodes.back();
  }
};

PeerTree BuildPeer(PeerNode& outside) {
  PeerTree tree;
  std::vector<PeerNode*> gameObjects;
  for (int i = 0; i < kGameObjects; ++i) {
    PeerNode* g = tree.Add<SizedPeer<sizeof(GameObject)>>();
    PeerNode* t = tree.Add<SizedPeer<sizeof(Transform)>>();
    PeerNode* f = tree.Add<SizedPeer<sizeof(FilterLike)>>();
    PeerNode* c = tree.Add<SizedPeer<sizeof(ColliderLike)>>();
    // The order matters: the code below reads a parent's Transform from links[0] and its filter
    // from links[1].
    g->links = {t, f, c};
    t->links = {g};
    f->links = {g};
    f->outer = &outside;
    c->links = {g, f};
    if (i > 0) {
      PeerNode* parent = gameObjects[static_cast<size_t>((i - 1) / 3)];
      parent->links[0]->links.push_back(t);
      t->links.push_back(parent->links[0]);
      f->links.push_back(parent->links[1]);
    }
    gameObjects.push_back(g);
  }
  return tree;
}

void DeepCopyPeer(benchmark::State& state) {
  SizedPeer<64> outside;
  PeerTree source = BuildPeer(outside);
  std::vector<PeerNode*> copies;
  copies.reserve(source.nodes.size());
  for (auto _ : state) {
    // Built anew in each iteration, so filling it is timed, and so is its destruction, which comes
    // at the end of the body after timing resumes.
    std::unordered_map<const PeerNode*, PeerNode*> remap;
    remap.reserve(source.nodes.size());
    for (size_t k = 0; k < source.nodes.size(); ++k) {
      PeerNode* copy = source.factories[k](*source.nodes[k]);
      remap.emplace(source.nodes[k], copy);
      copies.push_back(copy);
    }
    // Redirecting needs a second pass because links also point forward: a game object is copied
    // before its Transform and components, so their copies are not yet in the map at that moment.
    for (PeerNode* copy : copies)
      for (PeerNode*& link : copy->links) {
        auto it = remap.find(link);
        if (it != remap.end()) link = it->second;
      }
    benchmark::DoNotOptimize(copies.data());
    state.PauseTiming();
    for (PeerNode* copy : copies) delete copy;
    // Clearing keeps the reserved capacity, so later iterations append without reallocating.
    copies.clear();
    state.ResumeTiming();
  }
  for (PeerNode* node : source.nodes) delete node;
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per copied object, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // Both names must match the ones registered in main.
  PrintRatioSpreadLine(reporter, "clone 1,000-object hierarchy vs deep copy", "clone/hierarchy_1000",
                       "clone/deep_copy_peer");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  InstallFactories();

  // The fixed count makes every repetition 50 copies, or 50,000 objects, for both runs. Each
  // repetition calls the function again and so builds its own source tree.
  benchmark::RegisterBenchmark("clone/hierarchy_1000", CloneHierarchy)->UseRealTime()->Iterations(50)->Repetitions(15);
  benchmark::RegisterBenchmark("clone/deep_copy_peer", DeepCopyPeer)->UseRealTime()->Iterations(50)->Repetitions(15);

  std::vector<char*> args(argv, argv + argc);
  // Mixing the repetitions of the two runs spreads a slow drift in machine speed over both instead
  // of one. The array is writable because the argument list holds char pointers, and it lives
  // until main returns.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave);
  int count = static_cast<int>(args.size());
  return RunBenchmarksAndPrintRatios(count, args.data(), PrintRatios);
}
