// Unloading unused assets with 100,000 live objects: 20,000 scene game objects, each with a Transform and
// a renderer-like component that references its own mesh-like asset (80,000 objects), 10,000 assets kept
// by hide flag 32 and 10,000 that nothing references, which each run deletes (they are made again
// outside the timed region). The peer is a plain mark-and-sweep over 100,000 heap objects of the same
// sizes: a hash map from ID to object for the candidates, the same roots, an explicit stack, and delete
// for the unreached. The program prints ours as a ratio of the peer, per live object, over interleaved
// repetitions.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

// Both benchmarks build a population of 90,000 lasting objects from these counts, then add the
// unused assets with the timer paused and time only the collection that removes them. Each sets up
// and tears down its own population on every call, so one repetition does not inflate the next.
// The counts also size the peer's vector and turn iterations into per-object rates.
constexpr int kSceneObjects = 20000;
constexpr int kKeptAssets = 10000;
constexpr int kUnusedAssets = 10000;
constexpr int kLiveObjects = kSceneObjects * 4 + kKeptAssets + kUnusedAssets;
// 20,000 * 4 + 10,000 + 10,000 = 100,000; the benchmark's name and the printed label spell this
// number out, so they must change along with the counts.
static_assert(kLiveObjects == 100000);

class MeshLike : public NamedObject {
 public:
  using NamedObject::NamedObject;
  int GetClassID() const override { return kClassIDMesh; }
};

class RendererLike : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDMeshFilter;
  using Component::Component;
  int GetClassID() const override { return kClassIDMeshFilter; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    // Exposes the mesh reference to whatever transfer function visits the component; without it, a
    // walk made through transfers would not find the mesh.
    transfer.Transfer(mesh, "m_Mesh");
  }
  PPtr<Object> mesh;
};
ORVEX_DEFINE_VIRTUAL_TRANSFERS(RendererLike)

template <class T>
T* Make() {
  // The block carries the same label that the constructor receives. The ID is allocated after
  // construction, and the caller needs it before pointing a PPtr at the object.
  void* memory = AllocateWithLabel(sizeof(T), 16, kMemBaseObject, 0, "", __LINE__);
  T* object = new (memory) T(kMemBaseObject, CreationMode::Register);
  object->AllocateInstanceID();
  return object;
}

// The run's two console lines per iteration would drown the results.
int SwallowConsole(int, const char*, va_list) { return 0; }

void UnloadWithHundredThousandObjects(benchmark::State& state) {
  std::vector<GameObject*> scene;
  scene.reserve(kSceneObjects);
  std::vector<Object*> assets;
  for (int i = 0; i < kSceneObjects; ++i) {
    GameObject* g = CreateGameObjectWithComponents("node", "Transform", nullptr);
    RendererLike* renderer = Make<RendererLike>();
    g->AddComponentInternal(renderer);
    MeshLike* mesh = Make<MeshLike>();
    renderer->mesh = PPtr<Object>(mesh);
    scene.push_back(g);
    assets.push_back(mesh);
  }
  for (int i = 0; i < kKeptAssets; ++i) {
    MeshLike* kept = Make<MeshLike>();
    kept->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    assets.push_back(kept);
  }
  // Setting the environment variable leaves the console output visible; otherwise the hook stays
  // in place until the loop ends.
  if (std::getenv("ORVEX_BENCH_SHOW_STAGES") == nullptr) SetConsoleHook(&SwallowConsole);
  for (auto _ : state) {
    state.PauseTiming();
    // The pointers are dropped on purpose: the unload deletes these objects, so adding them to
    // assets would have the teardown destroy them a second time.
    for (int i = 0; i < kUnusedAssets; ++i) Make<MeshLike>();
    state.ResumeTiming();
    UnloadUnusedAssets(false);
  }
  SetConsoleHook(nullptr);
  // Scene objects go first, so no renderer is left holding a reference to a destroyed mesh.
  for (GameObject* g : scene) DestroyObjectImmediate(g, false);
  for (Object* asset : assets) DestroySingleObject(asset);
  state.SetItemsProcessed(state.iterations() * kLiveObjects);
}

// The peer's objects: an ID, a class, a mark and the references a walk follows.
struct PeerObject {
  // The sweep deletes through the base pointer, so the destructor has to be virtual.
  virtual ~PeerObject() = default;
  int32_t id = 0;
  int classID = 0;
  bool kept = false;
  bool marked = false;
  std::vector<int32_t> references;
};
template <size_t Size>
struct SizedPeer : PeerObject {
  // Pads the peer up to the engine object's size. When Size is no larger than the base, one byte
  // is used, since the unsigned subtraction would wrap or give an empty array.
  unsigned char payload[Size > sizeof(PeerObject) ? Size - sizeof(PeerObject) : 1] = {};
};

void MarkAndSweepPeer(benchmark::State& state) {
  std::vector<PeerObject*> live;
  // Room for the full 100,000, so refilling from 90,000 in each iteration never reallocates the
  // vector.
  live.reserve(kLiveObjects);
  int32_t nextID = 1;
  auto add = [&](PeerObject* object, int classID) {
    object->id = nextID++;
    object->classID = classID;
    live.push_back(object);
    return object;
  };
  for (int i = 0; i < kSceneObjects; ++i) {
    PeerObject* g = add(new SizedPeer<sizeof(GameObject)>(), kClassIDGameObject);
    PeerObject* t = add(new SizedPeer<sizeof(Transform)>(), kClassIDTransform);
    PeerObject* r = add(new SizedPeer<sizeof(RendererLike)>(), kClassIDMeshFilter);
    PeerObject* m = add(new SizedPeer<sizeof(MeshLike)>(), kClassIDMesh);
    g->references = {t->id, r->id};
    r->references = {g->id, m->id};
  }
  for (int i = 0; i < kKeptAssets; ++i) add(new SizedPeer<sizeof(MeshLike)>(), kClassIDMesh)->kept = true;

  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kUnusedAssets; ++i) add(new SizedPeer<sizeof(MeshLike)>(), kClassIDMesh);
    state.ResumeTiming();

    std::vector<PeerObject*> roots;
    std::unordered_map<int32_t, PeerObject*> candidates;
    candidates.reserve(live.size() * 2);
    for (PeerObject* object : live) {
      // Roots are the 20,000 renderers and 10,000 kept assets. Game objects and transforms are
      // neither roots nor candidates, which leaves 30,000 meshes in the map: 20,000 referenced and
      // 10,000 unused.
      object->marked = object->kept || object->classID == kClassIDMeshFilter;
      if (object->marked)
        roots.push_back(object);
      else if (object->classID != kClassIDGameObject && object->classID != kClassIDTransform)
        candidates.emplace(object->id, object);
    }
    std::vector<PeerObject*> stack(roots);
    while (!stack.empty()) {
      PeerObject* object = stack.back();
      stack.pop_back();
      for (int32_t id : object->references) {
        auto it = candidates.find(id);
        // A renderer's reference to its game object misses here, because only unmarked collectable
        // objects were entered; its mesh is found and marked.
        if (it == candidates.end() || it->second->marked) continue;
        it->second->marked = true;
        // Meshes hold no references, so they are marked without being pushed.
        if (it->second->classID != kClassIDMesh) stack.push_back(it->second);
      }
    }
    size_t kept = 0;
    for (PeerObject* object : live) {
      const bool collectable = object->classID != kClassIDGameObject && object->classID != kClassIDTransform;
      if (collectable && !object->marked)
        delete object;
      else
        live[kept++] = object;
    }
    live.resize(kept);
  }
  for (PeerObject* object : live) delete object;
  state.SetItemsProcessed(state.iterations() * kLiveObjects);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per live object, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "unload with 100,000 live objects vs mark-and-sweep", "unload/live_100000",
                       "unload/mark_and_sweep_peer");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;

  // Five iterations in nine repetitions give 45 timed unloads, and the repetitions supply the
  // spread that is printed. Both registrations use the same figures so that the ratio compares
  // like with like.
  benchmark::RegisterBenchmark("unload/live_100000", UnloadWithHundredThousandObjects)
      ->UseRealTime()->Iterations(5)->Repetitions(9)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("unload/mark_and_sweep_peer", MarkAndSweepPeer)
      ->UseRealTime()->Iterations(5)->Repetitions(9)->Unit(benchmark::kMillisecond);

  std::vector<char*> args(argv, argv + argc);
  // A writable array, because the argument list holds char pointers; it must outlive the run.
  // Interleaving mixes the two benchmarks' repetitions, so slow drift in machine speed falls on
  // both.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(interleave);
  int count = static_cast<int>(args.size());
  return RunBenchmarksAndPrintRatios(count, args.data(), PrintRatios);
}
