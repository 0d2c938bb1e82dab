// Unloading unused assets: what a run frees (checked through the allocators' counters) and what it
// keeps: hide flag 32, scene components and what they reach, managers, extra roots, managed
// references; what only an asset bundle reaches goes; script objects without a game object get their
// unload step first; the console lines and the error for objects made while marking.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Foundation/LogCapture.h"
#include "GameObjectTestHelpers.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectTransferEntries.h"

using namespace game_object_tests;

namespace {

// A mesh-like leaf asset with a vertex buffer of its own.
class MeshLike : public NamedObject {
 public:
  static constexpr int kStaticClassID = kClassIDMesh;
  MeshLike(MemLabel label, CreationMode mode) : NamedObject(label, mode) {
    vertices = AllocateWithLabel(4096, 16, kMemGeometry, 0, "", __LINE__);
  }
  ~MeshLike() override { FreeWithLabel(vertices, kMemGeometry); }
  int GetClassID() const override { return kClassIDMesh; }
  void* vertices;
};

// Anything with one reference: a component, a material-like asset, a bundle-like asset.
template <int ClassID, class Base>
class Holder : public Base {
 public:
  using Super = Base;
  static constexpr int kStaticClassID = ClassID;
  using Base::Base;
  int GetClassID() const override { return ClassID; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(target, "target");
  }
  PPtr<Object> target;
};
#define DEFINE_HOLDER_TRANSFER(unused, BackEnd)                  \
  template <int ClassID, class Base>                             \
  void Holder<ClassID, Base>::VirtualTransfer(BackEnd& transfer) { \
    RunObjectTransfer(*this, transfer);                          \
  }
ORVEX_TRANSFER_BACK_ENDS(DEFINE_HOLDER_TRANSFER, )
#undef DEFINE_HOLDER_TRANSFER

using SceneRenderer = Holder<kClassIDMeshFilter, Component>;
using MaterialLike = Holder<kClassIDMaterial, NamedObject>;
using BundleLike = Holder<kClassIDAssetBundle, NamedObject>;
using ScriptObject = Holder<kClassIDMonoBehaviour, Component>;

int LiveAllocations() {
  MemoryManager& manager = GetMemoryManager();
  int total = manager.GetFallbackAllocator()->GetNumberOfAllocations();
  for (int i = 0; i < manager.GetAllocatorCount(); ++i) total += manager.GetAllocatorAt(i)->GetNumberOfAllocations();
  return total;
}

bool Alive(int32_t id) {
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  return GetInstanceIDMap().Lookup(id) != nullptr;
}

class UnloadTest : public ::testing::Test {
 protected:
  // What earlier tests left alive is not this test's to unload: it is kept for the run.
  void SetUp() override {
    ShutdownBatchDelete();
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    const ShardedInstanceIDMap& map = GetInstanceIDMap();
    for (auto it = map.Begin(); it != map.End(); ++it) {
      m_Saved.emplace_back(it->first, it->second->GetHideFlags());
      it->second->Object::SetHideFlags(it->second->GetHideFlags() | kHideFlagDontUnloadUnusedAsset);
    }
  }
  void TearDown() override {
    for (const auto& [id, flags] : m_Saved) {
      ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
      if (Object* object = GetInstanceIDMap().Lookup(id)) object->Object::SetHideFlags(flags);
    }
    SetUnloadScriptingHooks(UnloadScriptingHooks{});
  }

  template <class T>
  T& Make() {
    return *made.Add(NewRegisteredObject<T>());
  }
  // A scene game object with a renderer that references target.
  SceneRenderer& MakeSceneRenderer(Object* target) {
    GameObject& gameObject = world.Make("Scenery");
    SceneRenderer& renderer = world.Keep(NewRegisteredObject<SceneRenderer>());
    gameObject.AddComponentInternal(&renderer);
    renderer.target = PPtr<Object>(target);
    return renderer;
  }

  std::vector<std::pair<int32_t, int>> m_Saved;
  TestWorld world;
  // What a run frees is forgotten here first.
  ScopedObjects made;
};

TEST_F(UnloadTest, AnUnreferencedMeshIsFreedAndAKeptOneAndAReachedOneStay) {
  MeshLike& unused = Make<MeshLike>();
  MeshLike& kept = Make<MeshLike>();
  kept.SetHideFlags(kHideFlagDontUnloadUnusedAsset);
  MeshLike& inScene = Make<MeshLike>();
  MakeSceneRenderer(&inScene);
  // Through an asset that a scene component reaches: walked by its own transfer.
  MeshLike& throughMaterial = Make<MeshLike>();
  MaterialLike& material = Make<MaterialLike>();
  material.target = PPtr<Object>(&throughMaterial);
  MakeSceneRenderer(&material);
  // Only a bundle reaches it: bundles are neither roots nor walked.
  MeshLike& bundled = Make<MeshLike>();
  BundleLike& bundle = Make<BundleLike>();
  bundle.target = PPtr<Object>(&bundled);
  const int32_t unusedID = unused.GetInstanceID();
  const int32_t bundledID = bundled.GetInstanceID();
  made.Forget(&unused);
  made.Forget(&bundled);

  const int before = LiveAllocations();
  UnloadUnusedAssets(false);
  // Two meshes, each the object and its vertex buffer.
  EXPECT_EQ(LiveAllocations(), before - 4);
  EXPECT_FALSE(Alive(unusedID));
  EXPECT_FALSE(Alive(bundledID));
  EXPECT_TRUE(Alive(kept.GetInstanceID()));
  EXPECT_TRUE(Alive(inScene.GetInstanceID()));
  EXPECT_TRUE(Alive(throughMaterial.GetInstanceID()));
  EXPECT_TRUE(Alive(material.GetInstanceID()));
  EXPECT_TRUE(Alive(bundle.GetInstanceID()));
}

TEST_F(UnloadTest, ManagersAndExtraRootsAreKeptWithWhatTheyReach) {
  MaterialLike& manager = Make<MaterialLike>();
  MeshLike& managed = Make<MeshLike>();
  manager.target = PPtr<Object>(&managed);
  constexpr int kSlot = 22;
  ASSERT_EQ(ManagerPtrByIndex(kSlot), nullptr);
  SetManagerInContext(kSlot, &manager);

  static int32_t extraRoot = 0;
  MeshLike& extra = Make<MeshLike>();
  extraRoot = extra.GetInstanceID();
  auto markExtra = [](void* collector) { MarkInstanceID(extraRoot, collector); };
  GetGlobalCallbacks().GarbageCollectorRootCallbacks.Register(markExtra);
  MeshLike& loose = Make<MeshLike>();
  const int32_t looseID = loose.GetInstanceID();
  made.Forget(&loose);

  UnloadUnusedAssets(false);
  GetGlobalCallbacks().GarbageCollectorRootCallbacks.Unregister(markExtra);
  SetManagerInContext(kSlot, nullptr);
  EXPECT_TRUE(Alive(manager.GetInstanceID()));
  EXPECT_TRUE(Alive(managed.GetInstanceID()));
  EXPECT_TRUE(Alive(extra.GetInstanceID()));
  EXPECT_FALSE(Alive(looseID));
}

// The managed world: one script object field and one static field.
struct FakeManagedWorld {
  static inline int32_t fieldTarget = 0;
  static inline int32_t staticTarget = 0;
  static inline std::vector<int32_t> unloadedScripts;
  static inline void (*report)(void* const*, int, void*) = nullptr;
  static inline void* reportData = nullptr;

  static UnloadScriptingHooks Hooks() {
    UnloadScriptingHooks hooks{};
    hooks.livenessBegin = [](int, void (*r)(void* const*, int, void*), void* userData) -> void* {
      report = r;
      reportData = userData;
      return &fieldTarget;
    };
    // Managed objects are the addresses of the IDs they store.
    hooks.getInstanceIDOfManagedObject = [](void* managed) { return *static_cast<int32_t*>(managed); };
    hooks.livenessFromStatics = [](void*) {
      void* reached[] = {&staticTarget};
      report(reached, 1, reportData);
    };
    hooks.livenessFromBehaviour = [](void*, Object&) {
      void* reached[] = {&fieldTarget};
      report(reached, 1, reportData);
    };
    hooks.livenessEnd = [](void*) {};
    hooks.willUnloadScriptObject = [](Object& behaviour) { unloadedScripts.push_back(behaviour.GetInstanceID()); };
    return hooks;
  }
};

TEST_F(UnloadTest, ManagedReferencesKeepAssetsOnlyWhenIncluded) {
  GameObject& player = world.Make("Player");
  ScriptObject& script = world.Keep(NewRegisteredObject<ScriptObject>());
  player.AddComponentInternal(&script);
  MeshLike& byField = Make<MeshLike>();
  MeshLike& byStatic = Make<MeshLike>();
  FakeManagedWorld::fieldTarget = byField.GetInstanceID();
  FakeManagedWorld::staticTarget = byStatic.GetInstanceID();
  SetUnloadScriptingHooks(FakeManagedWorld::Hooks());

  UnloadUnusedAssets(true);
  EXPECT_TRUE(Alive(byField.GetInstanceID()));
  EXPECT_TRUE(Alive(byStatic.GetInstanceID()));

  const int32_t fieldID = byField.GetInstanceID();
  const int32_t staticID = byStatic.GetInstanceID();
  made.Forget(&byField);
  made.Forget(&byStatic);
  UnloadUnusedAssets(false);
  EXPECT_FALSE(Alive(fieldID));
  EXPECT_FALSE(Alive(staticID));
}

TEST_F(UnloadTest, AScriptObjectWithoutGameObjectGetsItsUnloadStepAndIsDeleted) {
  ScriptObject& loose = Make<ScriptObject>();
  const int32_t id = loose.GetInstanceID();
  made.Forget(&loose);
  FakeManagedWorld::unloadedScripts.clear();
  SetUnloadScriptingHooks(FakeManagedWorld::Hooks());
  UnloadUnusedAssets(true);
  EXPECT_EQ(FakeManagedWorld::unloadedScripts, std::vector<int32_t>{id});
  EXPECT_FALSE(Alive(id));
}

TEST_F(UnloadTest, TheConsoleLinesAppearEvenWithNothingToUnload) {
  LogCapture log;
  UnloadUnusedAssets(false);
  const std::string all = log.All();
  EXPECT_NE(all.find("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos);
  EXPECT_NE(all.find("Total: "), std::string::npos);
  EXPECT_NE(all.find(" ms (FindLiveObjects: "), std::string::npos);
  EXPECT_NE(all.find(" ms  DeleteObjects: "), std::string::npos);
}

TEST_F(UnloadTest, AnObjectMadeWhileMarkingIsReportedAndTheRunStillDeletes) {
  MeshLike& loose = Make<MeshLike>();
  const int32_t looseID = loose.GetInstanceID();
  made.Forget(&loose);
  static Object* madeWhileMarking = nullptr;
  auto makeOne = [](void*) { madeWhileMarking = NewRegisteredObject<MeshLike>(); };
  GetGlobalCallbacks().GarbageCollectorRootCallbacks.Register(makeOne);
  LogCapture log;
  UnloadUnusedAssets(false);
  GetGlobalCallbacks().GarbageCollectorRootCallbacks.Unregister(makeOne);
  EXPECT_TRUE(log.Contains(
      "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."));
  EXPECT_FALSE(Alive(looseID));
  // It was not in the run's table, so it survives the run.
  ASSERT_TRUE(Alive(madeWhileMarking->GetInstanceID()));
  DestroySingleObject(madeWhileMarking);
}

TEST(NoReferenceWalkClasses, AreExactlyTheLeafAssetsAndNameOnlyManagers) {
  const int walkedNever[] = {27, 28, 43, 78, 84, 89, 115, 117, 142, 147, 149, 150, 158, 171};
  for (int id : walkedNever) EXPECT_TRUE(IsNoReferenceWalkClass(id)) << id;
  // Exact IDs: classes derived from a listed one, and the walked classes, are walked.
  for (int id : {1, 4, 21, 23, 33, 114, 128, 224}) EXPECT_FALSE(IsNoReferenceWalkClass(id)) << id;
}

}  // namespace
