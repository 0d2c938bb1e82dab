// Managed wrappers: made and bound once, stale after destruction; managed classes to engine class IDs;
// the object search; and unloading unused assets through the managed reachability walk.
#include <gtest/gtest.h>

#include <string>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "HierarchyTestSupport.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"
#include "Runtime/Objects/NamedObject.h"

using namespace bridge_test;

namespace {

using MeshAsset = TestObjectOfClass<kClassIDMesh, NamedObject>;
using ScriptBehaviour = TestObjectOfClass<kClassIDMonoBehaviour, EditorExtension>;

// A behaviour of a registered behaviour class without a type of its own; it joins no manager.
class PlainBehaviour : public Behaviour {
 public:
  using Behaviour::Behaviour;
  // Has to name the same class as GetClassID, or the type and its objects would disagree.
  static constexpr int kStaticClassID = kClassIDNetworkView;
  int GetClassID() const override { return kClassIDNetworkView; }
  void AddToManager() override {}
  void RemoveFromManager() override {}
};

// Takes an ID because a pointer to a destroyed object could not be examined. The registry lock is
// held for the look-up only, so the answer describes that moment.
bool Alive(int32_t id) {
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  return GetInstanceIDMap().Lookup(id) != nullptr;
}

TEST(ScriptingObjectsTest, AWrapperIsMadeOnceAndGoesStaleWithItsObject) {
  ScopedMonoManager manager;
  GameObject* object = NewRegisteredObject<GameObject>();
  // The first request makes the wrapper and binds it in both directions: the wrapper gets the
  // instance ID and the native pointer, and the object gets a handle to the wrapper.
  ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(object);
  ASSERT_NE(nullptr, wrapper);
  EXPECT_EQ("OrvexEngine.GameObject", ClassNameOf(wrapper));
  EXPECT_EQ(object->GetInstanceID(), ScriptingObjectGetInstanceID(wrapper));
  EXPECT_EQ(object, ScriptingObjectGetCachedPtr(wrapper));
  EXPECT_NE(0u, object->GetGCHandle());
  // Later requests, by object or by ID, return the same managed object, so managed code can
  // compare references.
  EXPECT_EQ(wrapper, GetScriptingWrapperForObject(object));
  EXPECT_EQ(wrapper, GetScriptingWrapperForInstanceID(object->GetInstanceID()));
  // Destruction cannot remove a managed object that is still referenced. It clears the wrapper's
  // ID and pointer instead, so the wrapper no longer leads to freed memory.
  DestroySingleObject(object);
  EXPECT_EQ(0, ScriptingObjectGetInstanceID(wrapper));
  EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(wrapper));
  // ID 0 names no object, and neither it nor a null object makes a wrapper.
  EXPECT_EQ(nullptr, GetScriptingWrapperForInstanceID(0));
  EXPECT_EQ(nullptr, GetScriptingWrapperForObject(nullptr));
}

TEST(ScriptingObjectsTest, AWrapperManagedCodeMadeIsBoundInsteadOfASecond) {
  ScopedMonoManager manager;
  GameObject* object = NewRegisteredObject<GameObject>();
  ScriptingObjectPtr made = ScriptingObjectNew(Class("OrvexEngine", "GameObject"));
  EXPECT_EQ(made, BindScriptingWrapper(made, object));
  ScriptingObjectPtr late = ScriptingObjectNew(Class("OrvexEngine", "GameObject"));
  // The object already has a wrapper, so the late one is left unbound with ID 0 and the first is
  // returned. Callers have to go on with the returned wrapper, not with the one they passed in.
  EXPECT_EQ(made, BindScriptingWrapper(late, object));
  EXPECT_EQ(0, ScriptingObjectGetInstanceID(late));
  DestroySingleObject(object);
}

TEST(ScriptingObjectsTest, AScriptBehaviourWithoutItsInstanceHasNoWrapper) {
  ScopedMonoManager manager;
  ScriptBehaviour* behaviour = NewRegisteredObject<ScriptBehaviour>();
  // Unlike the game object above, a script behaviour gets no wrapper made on request. Its managed
  // side is the script instance, and a plain wrapper would not be that script.
  EXPECT_EQ(nullptr, GetScriptingWrapperForObject(behaviour));
  DestroySingleObject(behaviour);
}

TEST(ScriptingObjectsTest, ManagedClassesMapToEngineClassIDs) {
  ScopedMonoManager manager;
  struct Case {
    const char* namespaceName;
    const char* name;
    int classID;
  };
  const Case cases[] = {
      {"OrvexEngine", "GameObject", kClassIDGameObject},
      {"OrvexEngine", "Object", kClassIDObject},
      {"OrvexEngine", "MonoBehaviour", kClassIDMonoBehaviour},
      {"OrvexEngine", "ScriptableObject", kClassIDMonoBehaviour},
      // A user script named like an engine class is a script, not that class.
      {"Bridge.Tests", "Camera", kClassIDMonoBehaviour},
      {"Bridge.Tests", "UserScriptable", kClassIDMonoBehaviour},
      {"Bridge.Tests", "Calls", -1},
      {"System", "String", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.namespaceName) + "." + c.name);
    // ScriptableObject and MonoBehaviour share one ID, as do the user classes built on them, so
    // the ID alone does not tell the two kinds apart.
    EXPECT_EQ(c.classID, ScriptingClassToClassID(Class(c.namespaceName, c.name)));
  }
  // Null gives the same -1 as a class that the engine does not know.
  EXPECT_EQ(-1, ScriptingClassToClassID(nullptr));
}

TEST(ScriptingObjectsTest, NewWrappersTakeTheNearestManagedClass) {
  ScopedMonoManager manager;
  EXPECT_EQ("OrvexEngine.MeshFilter", ClassNameOf(NewScriptingWrapperForClassID(kClassIDMeshFilter)));
  EXPECT_EQ("OrvexEngine.RectTransform", ClassNameOf(NewScriptingWrapperForClassID(kClassIDRectTransform)));
  EXPECT_EQ("OrvexEngine.Mesh", ClassNameOf(NewScriptingWrapperForClassID(kClassIDMesh)));
  // A class without a managed class of its own falls back to an ancestor's, here Object, so a
  // wrapper can still be made.
  EXPECT_EQ("OrvexEngine.Object", ClassNameOf(NewScriptingWrapperForClassID(kClassIDPreloadData)));
}

TEST(ScriptingObjectsTest, AHandleSlotKeepsItsObject) {
  // No manager is made in this test, so the runtime has to be started here.
  EnsureRuntimeStarted();
  // Zero marks an empty slot; the first call fills it with a handle to the new object.
  uint32_t slot = 0;
  ScriptingClassPtr klass = Class("Bridge.Tests", "Calls");
  ScriptingObjectPtr first = GetOrCreateScriptingObjectInHandle(&slot, klass);
  ASSERT_NE(nullptr, first);
  EXPECT_NE(0u, slot);
  // The object remembers the address of the slot and not the handle's value, so the slot has to
  // stay where it is for as long as the object uses it.
  EXPECT_EQ(&slot, reinterpret_cast<ScriptingHandleObject*>(first)->nativeHandle);
  // A filled slot gives back its object and makes no second one.
  EXPECT_EQ(first, GetOrCreateScriptingObjectInHandle(&slot, klass));
  EXPECT_EQ(nullptr, GetOrCreateScriptingObjectInHandle(nullptr, klass));
  // The handle belongs to whoever owns the slot, so the test frees it.
  ScriptingGCHandleFree(slot);
}

TEST(ScriptingObjectsTest, SearchModesChooseWhatIsReturned) {
  ScopedMonoManager manager;
  ScopedObjects objects;
  GameObject* active = objects.Add(NewRegisteredObject<GameObject>());
  active->Activate();
  // Never activated, which is enough to keep it out of a scene search.
  GameObject* inactive = objects.Add(NewRegisteredObject<GameObject>());
  GameObject* asset = objects.Add(NewRegisteredObject<GameObject>());
  asset->SetIsPersistent(true);
  GameObject* hidden = objects.Add(NewRegisteredObject<GameObject>());
  hidden->Activate();
  // This object is active and not persistent, so its hide flags are the only reason for the two
  // narrower modes to leave it out.
  hidden->SetHideFlags(4);
  ScriptingObjectPtr type = ScriptingClassGetSystemType(Class("OrvexEngine", "GameObject"));
  // Follows each returned wrapper back to its native object, so the lists can be compared by
  // pointer. A null array has length 0 and gives an empty list.
  const auto found = [&](int mode) {
    std::vector<Object*> result;
    ScriptingArrayPtr array = FindAllObjectsOfType(type, mode);
    for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
      result.push_back(static_cast<Object*>(ScriptingObjectGetCachedPtr(ScriptingArrayGetObjectAt(array, i))));
    return result;
  };
  // Checks single members and not whole lists, because the search also sees objects that other
  // tests left alive.
  const auto has = [](const std::vector<Object*>& list, Object* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
  };
  const std::vector<Object*> scene = found(kFindSceneObjects);
  EXPECT_TRUE(has(scene, active));
  EXPECT_FALSE(has(scene, inactive));
  EXPECT_FALSE(has(scene, asset));
  EXPECT_FALSE(has(scene, hidden));
  const std::vector<Object*> assets = found(kFindIncludingAssets);
  EXPECT_TRUE(has(assets, inactive));
  EXPECT_TRUE(has(assets, asset));
  EXPECT_FALSE(has(assets, hidden));
  const std::vector<Object*> all = found(kFindAllObjects);
  EXPECT_TRUE(has(all, hidden));
  EXPECT_TRUE(has(all, asset));
  // Instance-ID order.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); }));
}

TEST(ScriptingObjectsTest, ASearchForANonEngineTypeIsAnErrorAndNull) {
  ScopedMonoManager manager;
  LogCapture capture;
  // A wrong type is reported by a logged error and a null array, not by an exception. Null has a
  // message of its own.
  EXPECT_EQ(nullptr, FindAllObjectsOfType(ScriptingClassGetSystemType(Class("Bridge.Tests", "Calls")), kFindAllObjects));
  EXPECT_TRUE(capture.Contains("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is Calls."));
  EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, kFindAllObjects));
  EXPECT_TRUE(capture.Contains("FindAllObjectsOfType: Invalid Type"));
}

// Gives each test a delayed-call manager and a fresh clock of its own, so delayed destruction
// happens only when the test runs a frame.
class ScriptDestroyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetFrameClock() = FrameClock();
    delayedCalls = static_cast<DelayedCallManager*>(
        ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    // The manager has to be in its slot before a test asks for a destruction, because destruction
    // from scripts is carried out by a delayed call.
    SetManagerInContext(kManagerSlotDelayedCallManager, delayedCalls);
  }
  void TearDown() override {
    DestroySingleObject(delayedCalls);
    // The clock is global, so the time a test has set must not reach later tests.
    GetFrameClock() = FrameClock();
  }
  // Runs one frame at the given time. The time is absolute and not added to the clock, while the
  // frame count goes up by one with each call.
  void RunFrameAt(double seconds) {
    GetFrameClock().frameTime = seconds;
    GetFrameClock().frameCount++;
    delayedCalls->Update(kDelayedCallFrame);
  }
  PlainBehaviour& AddBehaviour(GameObject& gameObject) {
    PlainBehaviour* behaviour = NewRegisteredObject<PlainBehaviour>();
    gameObject.AddComponentInternal(behaviour);
    return *behaviour;
  }
  DelayedCallManager* delayedCalls = nullptr;
};

// Destruction from scripts has two parts. With no delay, the behaviours on the object and on its
// direct children are disabled during the call; the objects themselves go later, in the delayed
// call. With a delay, nothing is disabled during the call.
TEST_F(ScriptDestroyTest, WithoutDelayBehavioursStopAtOnceDownToTheChildren) {
  struct Case {
    float delay;
    bool stoppedAtOnce;
  };
  // A negative delay counts as none.
  const Case cases[] = {{0.0f, true}, {-1.0f, true}, {2.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    GameObject& parent = MakeGameObject("parent");
    GameObject& child = MakeGameObject("child", &parent);
    GameObject& grandchild = MakeGameObject("grandchild", &child);
    PlainBehaviour& onParent = AddBehaviour(parent);
    PlainBehaviour& onChild = AddBehaviour(child);
    PlainBehaviour& onGrandchild = AddBehaviour(grandchild);
    // The IDs are taken now because the references lead nowhere once the hierarchy has been
    // destroyed.
    const int32_t parentID = parent.GetInstanceID();
    const int32_t grandchildID = grandchild.GetInstanceID();
    DestroyObjectFromScripting(parentID, c.delay);
    EXPECT_EQ(!c.stoppedAtOnce, onParent.GetEnabled());
    EXPECT_EQ(!c.stoppedAtOnce, onChild.GetEnabled());
    // One level only.
    EXPECT_TRUE(onGrandchild.GetEnabled());
    // The destruction itself comes when the delayed call is due, and takes the hierarchy along.
    EXPECT_TRUE(Alive(parentID));
    RunFrameAt(5.0);
    EXPECT_FALSE(Alive(parentID));
    EXPECT_FALSE(Alive(grandchildID));
  }
}

TEST_F(ScriptDestroyTest, ABehaviourDestroyedWithoutDelayIsDisabledFirst) {
  GameObject& gameObject = MakeGameObject("holder");
  PlainBehaviour& behaviour = AddBehaviour(gameObject);
  const int32_t id = behaviour.GetInstanceID();
  DestroyObjectFromScripting(id, 0.0f);
  // Disabled already, although the object still exists: no frame has run yet, so reading it is
  // still allowed.
  EXPECT_FALSE(behaviour.GetEnabled());
  RunFrameAt(1.0);
  EXPECT_FALSE(Alive(id));
  // Destroying a component leaves the game object that held it alone.
  EXPECT_TRUE(Alive(gameObject.GetInstanceID()));
  // An ID that names nothing does nothing.
  DestroyObjectFromScripting(0, 0.0f);
  const int32_t gameObjectID = gameObject.GetInstanceID();
  // Takes the object and not its ID, and finishes within the call: no frame runs before the check.
  DestroyObjectFromScriptingImmediate(&gameObject);
  EXPECT_FALSE(Alive(gameObjectID));
}

TEST(ScriptingObjectsTest, AnAssetHeldOnlyByAScriptFieldSurvivesUnloading) {
  ScopedMonoManager manager;
  // Paired with InitializeBatchDelete at the end, which puts batch deletion back for later tests.
  ShutdownBatchDelete();
  // What other tests left alive is not this test's to unload.
  std::vector<std::pair<int32_t, int>> saved;
  {
    // The lock covers the whole walk, so the map cannot change under the iterator.
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    for (auto it = GetInstanceIDMap().Begin(); it != GetInstanceIDMap().End(); ++it) {
      saved.emplace_back(it->first, it->second->GetHideFlags());
      // Adds the flag to those already set and saves the old value by ID for the restore below.
      // The qualified call runs Object's own version even where a derived class overrides it.
      it->second->Object::SetHideFlags(it->second->GetHideFlags() | kHideFlagDontUnloadUnusedAsset);
    }
  }
  // Two assets of the same type, both with wrappers. The only difference between them is the
  // script field that refers to the first.
  MeshAsset* held = NewRegisteredObject<MeshAsset>();
  MeshAsset* unheld = NewRegisteredObject<MeshAsset>();
  const int32_t heldID = held->GetInstanceID();
  const int32_t unheldID = unheld->GetInstanceID();
  ScriptingInvocation keep(Method("Bridge.Tests", "Holder", "Keep"));
  // The wrapper is what the script field will hold; the walk gets from it to the native asset.
  keep.arguments.AddObject(GetScriptingWrapperForObject(held));
  ScriptingExceptionPtr exception = nullptr;
  keep.Invoke(&exception);
  ASSERT_EQ(nullptr, exception);
  // A wrapper alone (held by its object's handle) keeps nothing.
  ASSERT_NE(nullptr, GetScriptingWrapperForObject(unheld));

  // Only the first asset can be reached from managed code, so only the second is unloaded.
  UnloadUnusedAssets(true);
  EXPECT_TRUE(Alive(heldID));
  EXPECT_FALSE(Alive(unheldID));

  // Rebuilds the argument list empty, so the null added next becomes the first argument and not
  // the second.
  keep.arguments.~ScriptingArguments();
  new (&keep.arguments) ScriptingArguments();
  keep.arguments.AddObject(nullptr);
  keep.Invoke(&exception);
  UnloadUnusedAssets(true);
  // Overwriting the field with null was the only change, so the field alone had kept the asset
  // alive.
  EXPECT_FALSE(Alive(heldID));
  // Restores by ID and skips whatever has gone in the meantime; a saved pointer could not tell.
  for (const auto& [id, flags] : saved) {
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    if (Object* object = GetInstanceIDMap().Lookup(id)) object->Object::SetHideFlags(flags);
  }
  InitializeBatchDelete();
}

}  // namespace
