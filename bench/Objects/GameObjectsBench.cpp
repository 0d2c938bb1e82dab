// Game objects and transforms against plain peers, measured in the same run:
// - the world matrix of the deepest transform of a 30-deep chain, cached, against copying a matrix out
//   of a flat array;
// - the same after its root moved (the whole chain recomputed), against recomputing a flat array of
//   parent-indexed local matrices top-down; and the world position walk against the same peer
//   restricted to positions;
// - setting the local position of 10,000 root transforms (each a notification and a cache drop)
//   against writing positions and dirty flags into flat arrays, and against the same writes into
//   memory laid out as the transforms are (each record at its transform's distance from the first, so
//   the same lines, pages and strides are touched);
// - a component query by class on an 8-component game object (target last) against
//   std::unordered_map<int, Component*>::find;
// - a message send to that game object (two receivers) against calling the two receivers' handlers
//   through a precomputed list of (receiver, function) pairs (the floor: no scan at all), and against
//   the classic design of one virtual call per component that decides for itself.
// At the end the program prints our time per operation as a ratio of the peer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kChainDepth = 30;
constexpr int kFlatTransforms = 10000;
// The Transform that a new game object brings along plus the seven components SetUp adds to
// gTarget. The list of virtual peers is built to the same length, so this number and the
// AddComponent calls have to change together.
constexpr int kComponentsPerObject = 8;

// A component with no behaviour of its own that reports whatever class ID it is instantiated with.
// Code that goes by class ID, such as the handler registration and the component query, can thus
// be measured without the real renderer, light or animator.
template <int ClassID>
class BenchComponent : public Component {
 public:
  using Component::Component;
  int GetClassID() const override { return ClassID; }
};

// The engine objects made here in order of creation: a game object, its Transform, then any
// components added to it. TearDown relies on that order and destroys nothing that is not listed.
std::vector<Object*> gOwned;
std::vector<Transform*> gChain;
std::vector<Transform*> gFlat;
GameObject* gTarget = nullptr;
// The sum of the payloads received, shared by the engine's handler and both send peers. Each send
// adds 2 in all three variants: two receivers, each given the value 1.
int gHandled = 0;

// Peers.
struct FlatHierarchy {
  // Index of the parent within the same arrays, -1 for the root. A parent is stored before its
  // children, which lets PeerRecompute work in a single forward pass.
  std::vector<int> parent;
  std::vector<Matrix4x4f> local;
  std::vector<Matrix4x4f> world;
  std::vector<Vector3f> position;
  std::vector<Quaternionf> rotation;
  std::vector<Vector3f> scale;
};
FlatHierarchy gPeerChain;
std::vector<Vector3f> gPeerPositions;
std::vector<uint8_t> gPeerDirty;
// The scattered peer: a buffer spanning the transforms, 64-byte aligned like the heap's lines, and the
// offset of each record's position in it.
std::vector<char> gPeerScatteredBuffer;
// Points into gPeerScatteredBuffer, so the buffer must not be resized after SetUp has set this.
char* gPeerScattered = nullptr;
std::vector<size_t> gPeerScatteredOffsets;
std::unordered_map<int, Component*> gPeerComponents;
using PeerHandler = void (*)(Object*, int32_t, MessageData*);
std::vector<std::pair<Object*, PeerHandler>> gPeerReceivers;

struct PeerComponent {
  virtual ~PeerComponent() = default;
  virtual void OnMessage(int32_t, MessageData*) {}
};
struct PeerReceiver : PeerComponent {
  void OnMessage(int32_t index, MessageData* data) override {
    // The receiver itself tests which message has arrived. That test and the empty calls to the
    // six other components are what this design pays instead of keeping a receiver list.
    if (index == Messages::kOnBecameVisible.messageIndex) gHandled += data->intValue;
  }
};
std::vector<PeerComponent*> gPeerVirtualComponents;

// Reads neither the receiver nor the index, which is why SendPeer can pass 0 as the index.
void CountingHandler(Object*, int32_t, MessageData* data) { gHandled += data->intValue; }

GameObject* MakeGameObject() {
  GameObject* gameObject = CreateGameObject("bench");
  gOwned.push_back(gameObject);
  gOwned.push_back(gameObject->GetTransform());
  return gameObject;
}

// Builds the component in labelled engine memory rather than with a plain new, naming the same
// label to the allocation and to the constructor. It gets its instance ID before it is attached,
// and is listed in gOwned so that TearDown finds it.
template <int ClassID>
Component* AddComponent(GameObject& gameObject) {
  void* memory = AllocateWithLabel(sizeof(BenchComponent<ClassID>), 16, kMemBaseObject, 0, "", __LINE__);
  Component* component = new (memory) BenchComponent<ClassID>(kMemBaseObject, CreationMode::Register);
  component->AllocateInstanceID();
  gOwned.push_back(component);
  gameObject.AddComponentInternal(component);
  return component;
}

// Builds the data for all benchmarks once; they share it and do not rebuild it. It needs the
// engine already up, and the peers are filled from the finished engine objects, so each peer block
// must stay behind the objects it mirrors.
void SetUp() {
  GameObject::InitializeMessageIdentifiers();
  // Two of the eight classes on gTarget get a handler for this message. The peers must name the
  // same two: gPeerReceivers picks them by class ID, gPeerVirtualComponents by position.
  GameObject::RegisterMessageHandler(kClassIDMeshRenderer, Messages::kOnBecameVisible, &CountingHandler, 0);
  GameObject::RegisterMessageHandler(kClassIDLight, Messages::kOnBecameVisible, &CountingHandler, 0);
  GameObject::InitializeMessageHandlers();

  Transform* parent = nullptr;
  for (int i = 0; i < kChainDepth; ++i) {
    Transform* t = MakeGameObject()->GetTransform();
    // The parent is null in the first round, which makes that transform the root; each later one
    // hangs under the one before it. The transform at i = 29 is the deepest.
    t->SetParent(parent, false);
    t->SetLocalPosition(Vector3f(0.1f * i, 1, 0));
    t->SetLocalRotation(Quaternionf(0, 0.1f, 0, 1));
    t->SetLocalScale(Vector3f(1.01f, 0.99f, 1.0f));
    gChain.push_back(t);
    gPeerChain.parent.push_back(i - 1);
    // Read back from the transform instead of repeating the constants above, so the peer works on
    // exactly the values the engine stored.
    gPeerChain.position.push_back(t->GetLocalPosition());
    gPeerChain.rotation.push_back(t->GetLocalRotation());
    gPeerChain.scale.push_back(t->GetLocalScale());
    Matrix4x4f m;
    t->GetLocalMatrix(m);
    gPeerChain.local.push_back(m);
    // Only a first filling: below the root, world matrices appear once PeerRecompute has run. The
    // cached peer needs no more, since copying a matrix costs the same whatever its values.
    gPeerChain.world.push_back(m);
    parent = t;
  }
  for (int i = 0; i < kFlatTransforms; ++i) gFlat.push_back(MakeGameObject()->GetTransform());
  gPeerPositions.resize(kFlatTransforms);
  gPeerDirty.resize(kFlatTransforms);
  {
    // The addresses are taken only after all 10,000 transforms exist. This depends on
    // GetLocalPosition returning a reference to the stored position, not a copy.
    uintptr_t lowest = UINTPTR_MAX, highest = 0;
    for (Transform* t : gFlat) {
      const auto at = reinterpret_cast<uintptr_t>(&t->GetLocalPosition());
      lowest = std::min(lowest, at);
      highest = std::max(highest, at);
    }
    // Rounding down to a line start keeps each record's place within its cache line. With the
    // lowest position at 0x1010, lineStart is 0x1000 and that record gets offset 0x10.
    const uintptr_t lineStart = lowest & ~uintptr_t{63};
    // One extra 64 covers the up to 63 bytes lost by aligning the start, the other the last
    // record, a position and its flag byte. Resizing also writes zeros throughout, so the pages
    // have been touched before timing begins.
    gPeerScatteredBuffer.resize(highest - lineStart + 64 + 64);
    // Rounds up to the next multiple of 64: data at 0x2010 gives 0x2040, while data already
    // aligned stays where it is.
    gPeerScattered = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(gPeerScatteredBuffer.data()) + 63) & ~uintptr_t{63});
    for (Transform* t : gFlat)
      gPeerScatteredOffsets.push_back(reinterpret_cast<uintptr_t>(&t->GetLocalPosition()) - lineStart);
  }

  gTarget = MakeGameObject();
  AddComponent<kClassIDMeshRenderer>(*gTarget);
  AddComponent<kClassIDMeshFilter>(*gTarget);
  AddComponent<kClassIDAudioSource>(*gTarget);
  AddComponent<kClassIDLight>(*gTarget);
  AddComponent<kClassIDRigidbody>(*gTarget);
  AddComponent<kClassIDBoxCollider>(*gTarget);
  // Added last so that QueryOurs, which asks for this class, has the whole list before its target.
  AddComponent<kClassIDAnimator>(*gTarget);
  for (int i = 0; i < gTarget->GetComponentCount(); ++i) {
    Component& c = gTarget->GetComponentAtIndex(i);
    gPeerComponents[gTarget->GetComponentClassIDAtIndex(i)] = &c;
    if (gTarget->GetComponentClassIDAtIndex(i) == kClassIDMeshRenderer || gTarget->GetComponentClassIDAtIndex(i) == kClassIDLight)
      gPeerReceivers.push_back({&c, &CountingHandler});
  }
  // Positions 1 and 4 stand for the mesh renderer and the light, counting the Transform as 0 and
  // the others in the order added above. Reordering those calls means changing these numbers.
  for (int i = 0; i < kComponentsPerObject; ++i)
    gPeerVirtualComponents.push_back(i == 1 || i == 4 ? new PeerReceiver() : new PeerComponent());
  if (gTarget->GetComponentCount() != kComponentsPerObject) std::fprintf(stderr, "unexpected component count\n");
}

void TearDown() {
  // Backwards, so components go before their game object and the chain's children before their
  // parents. The pointers stay in the list, so this may run only once.
  for (auto it = gOwned.rbegin(); it != gOwned.rend(); ++it) DestroySingleObject(*it);
  for (PeerComponent* c : gPeerVirtualComponents) delete c;
}

// Each world matrix is the parent's world matrix times the local one. As parent[i] is less than i,
// the parent's result is already up to date when it is read, and input and output are never the
// same element.
void PeerRecompute(FlatHierarchy& h) {
  for (size_t i = 0; i < h.local.size(); ++i) {
    if (h.parent[i] < 0)
      h.world[i] = h.local[i];
    else
      MultiplyMatrices3x4(h.world[static_cast<size_t>(h.parent[i])], h.local[i], h.world[i]);
  }
}

void CachedMatrixOurs(benchmark::State& state) {
  Matrix4x4f m;
  for (auto _ : state) {
    // Nothing moves inside the loop, so at most the first call has matrices to compute and the
    // rest measure the cached path.
    benchmark::DoNotOptimize(gChain.back()->CalculateLocalToWorld(m));
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}
void CachedMatrixPeer(benchmark::State& state) {
  Matrix4x4f m;
  for (auto _ : state) {
    m = gPeerChain.world.back();
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}

void ChangedMatrixOurs(benchmark::State& state) {
  Matrix4x4f m;
  float x = 0;
  for (auto _ : state) {
    // Moving the root makes the cached matrices of all 30 transforms out of date, so the next line
    // has to work through the whole chain. The growing x gives each round a new position.
    gChain.front()->SetLocalPosition(Vector3f(x += 1.0f, 0, 0));
    gChain.back()->CalculateLocalToWorld(m);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}
void ChangedMatrixPeer(benchmark::State& state) {
  float x = 0;
  for (auto _ : state) {
    // Row 0, column 3 holds the x of the translation, so this is the peer's form of moving the
    // root.
    gPeerChain.local.front().Get(0, 3) = (x += 1.0f);
    PeerRecompute(gPeerChain);
    benchmark::DoNotOptimize(gPeerChain.world.back());
  }
  state.SetItemsProcessed(state.iterations());
}

void PositionOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gChain.back()->GetPosition());
  state.SetItemsProcessed(state.iterations());
}
void PositionPeer(benchmark::State& state) {
  const FlatHierarchy& h = gPeerChain;
  for (auto _ : state) {
    Vector3f v = h.position.back();
    // Starts from the deepest local position and climbs from index 28 to 0, 29 steps, until the
    // root's parent of -1 ends it. Each step scales, then rotates, then adds the ancestor's
    // position; another order would give a different point.
    for (int p = h.parent.back(); p >= 0; p = h.parent[static_cast<size_t>(p)])
      v = h.position[static_cast<size_t>(p)] + RotateVectorByQuat(h.rotation[static_cast<size_t>(p)], Scale(h.scale[static_cast<size_t>(p)], v));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void SetLocalPositionOurs(benchmark::State& state) {
  float x = 0;
  for (auto _ : state) {
    x += 1.0f;
    for (Transform* t : gFlat) t->SetLocalPosition(Vector3f(x, 0, 0));
  }
  // One iteration covers all the transforms, so counting 10,000 items makes the reported time that
  // of a single set. The two peers count the same way.
  state.SetItemsProcessed(state.iterations() * kFlatTransforms);
}
void SetLocalPositionPeer(benchmark::State& state) {
  float x = 0;
  for (auto _ : state) {
    x += 1.0f;
    for (size_t i = 0; i < gPeerPositions.size(); ++i) {
      gPeerPositions[i] = Vector3f(x, 0, 0);
      gPeerDirty[i] = 1;
    }
    // Makes the compiler treat the arrays as read here; otherwise it could drop the writes of a
    // pass that the next one overwrites.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFlatTransforms);
}

void SetLocalPositionScatteredPeer(benchmark::State& state) {
  float x = 0;
  for (auto _ : state) {
    x += 1.0f;
    for (size_t offset : gPeerScatteredOffsets) {
      char* record = gPeerScattered + offset;
      const Vector3f position(x, 0, 0);
      std::memcpy(record, &position, sizeof(position));
      // The dirty flag goes right behind the position, so each record takes one small spot in
      // memory, unlike the flat peer with its two separate arrays.
      record[sizeof(Vector3f)] = 1;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFlatTransforms);
}

void QueryOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gTarget->QueryComponentByClass(kClassIDAnimator));
  state.SetItemsProcessed(state.iterations());
}
void QueryPeer(benchmark::State& state) {
  for (auto _ : state) {
    auto it = gPeerComponents.find(kClassIDAnimator);
    benchmark::DoNotOptimize(it == gPeerComponents.end() ? nullptr : it->second);
  }
  state.SetItemsProcessed(state.iterations());
}

void SendOurs(benchmark::State& state) {
  for (auto _ : state) {
    MessageData data = MessageData::Int(1);
    gTarget->SendMessageAny(Messages::kOnBecameVisible, data);
  }
  benchmark::DoNotOptimize(gHandled);
  state.SetItemsProcessed(state.iterations());
}
void SendPeer(benchmark::State& state) {
  for (auto _ : state) {
    MessageData data = MessageData::Int(1);
    for (const auto& [receiver, handler] : gPeerReceivers) handler(receiver, 0, &data);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(gHandled);
  state.SetItemsProcessed(state.iterations());
}

void SendVirtualPeer(benchmark::State& state) {
  for (auto _ : state) {
    MessageData data = MessageData::Int(1);
    for (PeerComponent* c : gPeerVirtualComponents) c->OnMessage(Messages::kOnBecameVisible.messageIndex, &data);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(gHandled);
  state.SetItemsProcessed(state.iterations());
}

// The first name in each call is the numerator, the second the denominator. The names must match
// those registered in main letter for letter; the "/10000" is part of a name and does not follow
// kFlatTransforms.
void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioLine(reporter, "cached world matrix vs flat array copy", "matrix/cached", "matrix/cached_flat_peer");
  PrintRatioLine(reporter, "world matrix after a root move vs flat recompute", "matrix/after_change", "matrix/after_change_flat_peer");
  PrintRatioLine(reporter, "world position walk vs flat walk", "position/walk", "position/flat_peer");
  PrintRatioLine(reporter, "SetLocalPosition per transform vs flat write", "set_local_position/10000", "set_local_position/flat_peer");
  PrintRatioSpreadLine(reporter, "  the same, repetition by repetition", "set_local_position/10000", "set_local_position/flat_peer");
  PrintRatioLine(reporter, "SetLocalPosition vs the write laid out as transforms", "set_local_position/10000", "set_local_position/scattered_peer");
  PrintRatioSpreadLine(reporter, "  the same, repetition by repetition", "set_local_position/10000", "set_local_position/scattered_peer");
  RecordAim(reporter, "SetLocalPosition per transform", "<= 4", "set_local_position/10000",
            "set_local_position/flat_peer", "a flat write");
  // Here a peer is divided by a peer: the result shows what the scattered layout alone costs,
  // before any engine work.
  RecordAim(reporter, "  reference: the write laid out as transforms", "(what the rule forces)",
            "set_local_position/scattered_peer", "set_local_position/flat_peer", "a flat write");
  RecordAim(reporter, "  SetLocalPosition against that reference", "<= 1.2", "set_local_position/10000",
            "set_local_position/scattered_peer", "the write laid out as transforms");
  PrintRatioLine(reporter, "QueryComponentByClass vs unordered_map find", "query/by_class", "query/unordered_map_peer");
  PrintRatioLine(reporter, "SendMessageAny vs direct receiver list", "send/message", "send/receiver_list_peer");
  PrintRatioLine(reporter, "SendMessageAny vs a virtual call per component", "send/message", "send/virtual_per_component_peer");
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first because SetUp creates engine objects, and destroyed last, when main returns.
  EngineBenchmarkScope engine;
  SetUp();

  benchmark::RegisterBenchmark("matrix/cached", CachedMatrixOurs);
  benchmark::RegisterBenchmark("matrix/cached_flat_peer", CachedMatrixPeer);
  benchmark::RegisterBenchmark("matrix/after_change", ChangedMatrixOurs);
  benchmark::RegisterBenchmark("matrix/after_change_flat_peer", ChangedMatrixPeer);
  benchmark::RegisterBenchmark("position/walk", PositionOurs);
  benchmark::RegisterBenchmark("position/flat_peer", PositionPeer);
  benchmark::RegisterBenchmark("set_local_position/10000", SetLocalPositionOurs);
  benchmark::RegisterBenchmark("set_local_position/flat_peer", SetLocalPositionPeer);
  benchmark::RegisterBenchmark("set_local_position/scattered_peer", SetLocalPositionScatteredPeer);
  benchmark::RegisterBenchmark("query/by_class", QueryOurs);
  benchmark::RegisterBenchmark("query/unordered_map_peer", QueryPeer);
  benchmark::RegisterBenchmark("send/message", SendOurs);
  benchmark::RegisterBenchmark("send/receiver_list_peer", SendPeer);
  benchmark::RegisterBenchmark("send/virtual_per_component_peer", SendVirtualPeer);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);

  // Called explicitly before the return, since the engine objects must be gone before the scope's
  // destructor cleans up the classes.
  TearDown();
  return result;
}
