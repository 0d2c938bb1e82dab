// Destroying objects: the refusals and their texts, the order in which a component leaves its game
// object, hierarchies (their order in the batches, children in an activation pass, what reaches the
// allocators again), delayed destruction through the delayed-call queue, and the deletion thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ComponentTestHelpers.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectHooks.h"

namespace {

using namespace component_tests;
using game_object_tests::BuildMessageTable;
using game_object_tests::Listener;
using game_object_tests::MessagesOf;

// A component whose destroy steps can run test code; it records the steps it was told about.
class Hooked : public StandIn<kClassIDMeshFilter> {
 public:
  using StandIn<kClassIDMeshFilter>::StandIn;
  // The step is recorded before the hook runs and nothing follows the hook, because a hook may
  // destroy this very object. Any code added after the call would touch a deleted component.
  void Deactivate(int mode) override {
    steps().push_back("Deactivate:" + std::to_string(mode));
    if (onDeactivate) onDeactivate(*this);
  }
  void WillDestroyGameObject() override {
    steps().push_back("WillDestroy");
    if (onWillDestroy) onWillDestroy(*this);
  }
  // One list is shared by all Hooked instances, so it also shows the order of steps across several
  // components. Tests that compare it exactly clear it between scenarios.
  static std::vector<std::string>& steps() {
    static std::vector<std::string> list;
    return list;
  }
  // Both hooks are static and so apply to every Hooked component alive, not just one. They outlive
  // a test unless reset, which TearDown does.
  static inline std::function<void(Hooked&)> onDeactivate;
  static inline std::function<void(Hooked&)> onWillDestroy;
};

// Counts where its memory was freed.
class ThreadProbe : public StandIn<kClassIDBoxCollider> {
 public:
  using StandIn<kClassIDBoxCollider>::StandIn;
  // The conditional yields one of the two counters itself, so the increment lands on the one
  // matching the freeing thread. Both are atomic because the destructor can run on the deletion
  // thread while the test runs on the main one.
  ~ThreadProbe() override { (Thread::CurrentThreadIsMainThread() ? freedOnMain : freedElsewhere)++; }
  static inline std::atomic<int> freedOnMain{0};
  static inline std::atomic<int> freedElsewhere{0};
};

// Shared fixture. Batch deletion is started for each test and shut down after it, so a test that
// shuts it down to get a known state starts it again before it ends. Adding a MeshFilter through
// this fixture creates a Hooked, which is how tests observe or interrupt the destroy steps.
class DestroyTest : public ::testing::Test {
 public:
  void SetUp() override { InitializeBatchDelete(); }
  // Runs before the members below are destroyed, so the hooks are already cleared by the time keep
  // goes away. The forbidden flag is global as well and would otherwise make destroys in the next
  // test be refused.
  void TearDown() override {
    Hooked::onDeactivate = nullptr;
    Hooked::onWillDestroy = nullptr;
    Hooked::steps().clear();
    SetImmediateDestroyForbidden(false);
    ShutdownBatchDelete();
  }
  // Every object made here is tracked by keep, including those a test goes on to destroy itself.
  // With a parent, the new object is attached as its child right away, so the order of calls sets
  // the child order.
  GameObject& Make(const char* name, GameObject* parent = nullptr) {
    GameObject& g = keep.Track(CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr));
    if (parent != nullptr) g.GetTransform()->SetParent(parent->GetTransform(), false);
    return g;
  }
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions work only in functions that
  // return void.
  Component& Add(GameObject& g, int classID) {
    Component* component = AddComponent(g, classID, nullptr, nullptr);
    EXPECT_NE(component, nullptr);
    return *component;
  }
  // Compares addresses only, without reading the object. The id has to be taken before the destroy
  // call, since it could not be read from an object that is gone.
  static bool Alive(const Object& object, int32_t id) { return LookupInMap(id) == &object; }

  StandInFactories factories;
  // Declared after the general factories so that this one is in place for MeshFilter while a test
  // runs.
  ScopedClassFactory<Hooked> hooked{kClassIDMeshFilter};
  FakeBridge bridge;
  // Declared last and therefore destroyed first, while the factories and the bridge still exist.
  Survivors keep;
};

// Table test: each case builds its situation on a fresh game object, then one shared body destroys
// the target and checks the logged text, that the target is still registered under its id, and
// that the component list did not change. A new refusal needs only a new row.
TEST_F(DestroyTest, RefusalsAreLoggedAndLeaveTheObjectAlive) {
  struct Case {
    const char* label;
    // Builds the situation on g and returns the object to destroy.
    std::function<Object*(DestroyTest&, GameObject&)> prepare;
    // Passed straight to the destroy call. The RectTransform row sets it to show that force does
    // not lift that refusal.
    bool force;
    const char* text;
  };
  const Case cases[] = {
      {"a transform", [](DestroyTest&, GameObject& g) -> Object* { return g.GetTransform(); }, false,
       "Can't destroy Transform component of 'g'. If you want to destroy the game object, please call 'Destroy' on the "
       "game object instead. Destroying the transform component is not allowed."},
      {"a rect transform, even with force",
       [](DestroyTest& t, GameObject& g) -> Object* { return &t.Add(g, kClassIDRectTransform); }, true,
       "Can't destroy RectTransform component of 'g'. If you want to destroy the game object, please call 'Destroy' "
       "on the game object instead. Destroying the RectTransform component is not allowed."},
      {"a camera a flare layer depends on",
       [](DestroyTest& t, GameObject& g) -> Object* {
         // This has to stay the only camera on the object: with a second one the dependency rule
         // would let it go and the case would no longer be refused.
         Component& camera = t.Add(g, kClassIDCamera);
         t.Add(g, kClassIDFlareLayer);
         return &camera;
       },
       false, "Can't remove Camera because FlareLayer depends on it"},
      {"a rigidbody a joint depends on",
       [](DestroyTest& t, GameObject& g) -> Object* {
         Component& body = t.Add(g, kClassIDRigidbody);
         t.Add(g, kClassIDCharacterJoint);
         return &body;
       },
       false, "Can't remove Rigidbody because CharacterJoint depends on it"},
      {"immediate destruction forbidden, component",
       [](DestroyTest& t, GameObject& g) -> Object* {
         Component& c = t.Add(g, kClassIDMeshFilter);
         // Set after the component is added, so only the destroy call runs under the ban. The
         // shared body lifts it again after the call.
         SetImmediateDestroyForbidden(true);
         return &c;
       },
       false,
       "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks "
       "or "
       "OnValidate. You must use Destroy instead."},
      {"immediate destruction forbidden, game object",
       [](DestroyTest&, GameObject& g) -> Object* {
         SetImmediateDestroyForbidden(true);
         return &g;
       },
       false,
       "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks "
       "or OnValidate. You must use Destroy instead."},
      {"a script already being destroyed",
       [](DestroyTest& t, GameObject& g) -> Object* {
         FakeScript* script =
             static_cast<FakeScript*>(AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(&t.bridge.Script("Mover")), nullptr));
         // Sets the script's own mark directly, which gives the state of a nested destroy without
         // running one.
         script->beingDestroyed = true;
         return script;
       },
       false,
       "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."},
      {"a component of a game object being destroyed",
       [](DestroyTest& t, GameObject& g) -> Object* {
         Component& c = t.Add(g, kClassIDMeshFilter);
         // Puts the game object into its being-destroyed state without freeing it, so the
         // component's refusal comes from its owner and not from a mark of its own.
         g.WillDestroyGameObject();
         return &c;
       },
       false,
       "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."},
      {"a game object being destroyed",
       [](DestroyTest&, GameObject& g) -> Object* {
         g.WillDestroyGameObject();
         return &g;
       },
       false,
       "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."},
      {"an asset bundle",
       [](DestroyTest& t, GameObject&) -> Object* {
         return &t.keep.Track(NewRegisteredObject<TestObjectOfClass<kClassIDAssetBundle>>());
       },
       false,
       "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GameObject& g = Make("g");
    Object* target = c.prepare(*this, g);
    const int32_t id = target->GetInstanceID();
    // Taken after prepare, so the components the case added are part of what must survive.
    const std::vector<int> before = ClassesOf(g);
    // Capturing starts after prepare, so a message logged while the situation is built cannot
    // satisfy the check.
    LogCapture log;
    DestroyObjectImmediate(target, c.force);
    // Reset inside the loop because the flag is global; left set, it would change which refusal
    // the following cases hit.
    SetImmediateDestroyForbidden(false);
    EXPECT_TRUE(log.Contains(c.text)) << log.All();
    EXPECT_TRUE(Alive(*target, id));
    EXPECT_EQ(ClassesOf(g), before);
  }
}

// Follows one camera and flare layer pair through the rule: refused with one camera, allowed with
// two, refused again for the last one, and finally removed by force.
TEST_F(DestroyTest, TheDependencyRuleLetsASecondOfTheSameKindGoAndForceSkipsIt) {
  GameObject& g = Make("g");
  Component& first = Add(g, kClassIDCamera);
  Add(g, kClassIDFlareLayer);
  // Starts non-empty so that the later emptiness check means something: a successful query has to
  // clear the text and not merely leave it alone.
  EngineString error("stale");
  EXPECT_FALSE(CanRemoveComponent(first, &error));
  // A second camera: the first may go, the second then may not.
  Component* second = AddComponentUnchecked(g, kClassIDCamera, nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(CanRemoveComponent(first, &error));
  EXPECT_TRUE(error.empty());
  DestroyObjectImmediate(&first, false);
  // Removal keeps the order of the rest. The list was Transform, Camera, FlareLayer, Camera;
  // taking out index 1 moves the flare layer to 1 and the second camera to 2.
  EXPECT_EQ(ClassesOf(g), (std::vector<int>{kClassIDTransform, kClassIDFlareLayer, kClassIDCamera}));
  EXPECT_FALSE(CanRemoveComponent(*second, nullptr));
  DestroyObjectImmediate(second, true);
  EXPECT_EQ(ClassesOf(g), (std::vector<int>{kClassIDTransform, kClassIDFlareLayer}));

  // Two script components with one script class count as the same kind.
  FakeClass& mover = bridge.Script("Mover");
  Component* a = AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(&mover), nullptr);
  Component* b = AddComponent(g, kClassIDMonoBehaviour, AsScriptingClass(&mover), nullptr);
  EXPECT_TRUE(CanRemoveComponent(*a, nullptr));
  DestroyObjectImmediate(a, false);
  // Before the destroy, a was at index 2 and b at 3, behind the Transform and the flare layer.
  // Removing a shifts b down to 2 and leaves three components.
  EXPECT_EQ(g.GetComponentIndex(b), 2);
  EXPECT_EQ(g.GetComponentCount(), 3);
}

// Runs the same component destroy in three settings: on an active game object, on an inactive one,
// and with no game object at all. The step list shows which calls each setting gets.
TEST_F(DestroyTest, AComponentIsDeactivatedToldAndRemovedBeforeItIsDestroyed) {
  BuildMessageTable();
  GameObject& g = Make("g");
  Listener* listener = NewRegisteredObject<Listener>();
  g.AddComponentInternal(listener);
  Component& c = Add(g, kClassIDMeshFilter);
  const int32_t id = c.GetInstanceID();
  DestroyObjectImmediate(&c, false);
  // Mode 1 is what a component sees when it is destroyed alone; as part of a destroyed hierarchy
  // it sees mode 2.
  EXPECT_EQ(Hooked::steps(), (std::vector<std::string>{"Deactivate:1", "WillDestroy"}));
  EXPECT_EQ(LookupInMap(id), nullptr);
  // The Listener reports the Camera class id, so the second entry is the listener and the
  // MeshFilter is the one that left.
  EXPECT_EQ(ClassesOf(g), (std::vector<int>{kClassIDTransform, kClassIDCamera}));
  EXPECT_EQ(MessagesOf(listener->GetInstanceID()), std::vector<std::string>{"OnDidRemoveComponent"});

  // On an inactive game object there is nothing to deactivate.
  Hooked::steps().clear();
  g.SetActive(false);
  DestroyObjectImmediate(&Add(g, kClassIDMeshFilter), false);
  EXPECT_EQ(Hooked::steps(), std::vector<std::string>{"WillDestroy"});

  // Without a game object: told, then destroyed.
  Hooked::steps().clear();
  Hooked* loose = NewRegisteredObject<Hooked>();
  const int32_t looseID = loose->GetInstanceID();
  DestroyObjectImmediate(loose, false);
  EXPECT_EQ(Hooked::steps(), std::vector<std::string>{"WillDestroy"});
  EXPECT_EQ(LookupInMap(looseID), nullptr);
}

// The destroy code calls into the component twice, and either call may delete it. Each pass lets
// one of the two steps do so, and the outer destroy must then notice that the component is gone
// instead of removing it a second time.
TEST_F(DestroyTest, AComponentThatDestroysItselfInADestroyStepIsNotTouchedAgain) {
  GameObject& g = Make("g");
  for (bool inDeactivate : {true, false}) {
    SCOPED_TRACE(inDeactivate ? "in Deactivate" : "in WillDestroyGameObject");
    // Both hooks are cleared so the second pass runs with only the will-destroy hook; a leftover
    // deactivate hook would delete the component one step too early.
    Hooked::onDeactivate = nullptr;
    Hooked::onWillDestroy = nullptr;
    auto selfDestroy = [&g](Hooked& self) {
      // Unlinks the component before freeing it, so the game object is never left holding a
      // pointer to a deleted component.
      g.RemoveComponentAtIndex(g.GetComponentIndex(&self));
      DestroySingleObject(&self);
    };
    (inDeactivate ? Hooked::onDeactivate : Hooked::onWillDestroy) = selfDestroy;
    Component& c = Add(g, kClassIDMeshFilter);
    const int32_t id = c.GetInstanceID();
    LogCapture log;
    DestroyObjectImmediate(&c, false);
    EXPECT_EQ(LookupInMap(id), nullptr);
    EXPECT_FALSE(log.Contains("Component Removing internal failure"));
    EXPECT_EQ(ClassesOf(g), std::vector<int>{kClassIDTransform});
  }
}

// Covers re-entry: the outer destroy tells the component, whose hook calls destroy on the same
// game object. The inner call is refused with the message and returns, then the outer one carries
// on and both ids disappear.
TEST_F(DestroyTest, DestroyingTheGameObjectFromItsOwnDestroyCallbackIsReportedAndTheFirstDestroyCompletes) {
  GameObject& g = Make("g");
  Component& c = Add(g, kClassIDMeshFilter);
  const int32_t gameObjectID = g.GetInstanceID();
  const int32_t componentID = c.GetInstanceID();
  Hooked::onWillDestroy = [](Hooked& self) { DestroyObjectImmediate(self.GetGameObjectPtr(), false); };
  LogCapture log;
  DestroyObjectImmediate(&g, false);
  EXPECT_TRUE(log.Contains(
      "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."));
  EXPECT_EQ(LookupInMap(gameObjectID), nullptr);
  EXPECT_EQ(LookupInMap(componentID), nullptr);
}

TEST_F(DestroyTest, AHierarchyEntersTheBatchesDeepestFirstComponentsBeforeTheirGameObject) {
  BuildMessageTable();
  GameObject& parent = Make("parent");
  Listener* listener = NewRegisteredObject<Listener>();
  parent.AddComponentInternal(listener);
  GameObject& root = Make("root", &parent);
  GameObject& a = Make("a", &root);
  GameObject& a1 = Make("a1", &a);
  GameObject& b = Make("b", &root);
  for (GameObject* g : {&root, &a, &a1, &b}) Add(*g, kClassIDMeshFilter);

  // Static because the recording lambda is passed as a plain callback and cannot capture a local.
  // It therefore keeps its contents between runs and is cleared before use.
  static std::vector<int32_t> order;
  order.clear();
  std::vector<int32_t> expected;
  // Spells out the expected walk: children before their parent and siblings in child order. Each
  // of the four objects contributes its Transform, its MeshFilter and then itself, so 12 ids are
  // expected.
  for (GameObject* g : {&a1, &a, &b, &root}) {
    for (const ComponentPair& pair : g->GetComponentContainer()) expected.push_back(pair.component->GetInstanceID());
    expected.push_back(g->GetInstanceID());
  }
  for (GameObject* g : {&root, &a, &a1, &b}) {
    auto record = [](void*, Object* object, int kind) {
      if (kind == kObjectEventDestroy) order.push_back(object->GetInstanceID());
    };
    g->AddEventCallback(record, nullptr);
    for (const ComponentPair& pair : g->GetComponentContainer()) pair.component->AddEventCallback(record, nullptr);
  }
  // Attaching root to parent happened during setup. Clearing here means the children-changed
  // message found below can only come from the destroy.
  game_object_tests::ReceivedMessages().clear();

  DestroyObjectImmediate(&root, false);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(parent.GetTransform()->GetChildCount(), 0);
  const std::vector<std::string> got = MessagesOf(listener->GetInstanceID());
  EXPECT_NE(std::find(got.begin(), got.end(), "OnTransformChildrenChanged"), got.end());
  // Every component was told before anything was unlinked.
  EXPECT_EQ(Hooked::steps().size(), 4u + 4u);  // deactivation (mode 2) and will-destroy for each
}

TEST_F(DestroyTest, WideHierarchiesEnterTheBatchesInChildOrder) {
  // The walks copy each game object's children before visiting them; a few are kept in place and more
  // take a block of their own, and either way every child is visited, in order.
  for (int width : {1, 4, 5, 11}) {
    SCOPED_TRACE(width);
    GameObject& root = Make("root");
    // For width 4 the list becomes: grandchild of 0, child 0, child 1, grandchild of 2, child 2,
    // child 3, root. That is 7 objects and 14 ids.
    std::vector<GameObject*> expected;
    for (int i = 0; i < width; ++i) {
      GameObject& child = Make("child", &root);
      // Every other child has a grandchild, which enters before it.
      if (i % 2 == 0) expected.push_back(&Make("grandchild", &child));
      expected.push_back(&child);
    }
    expected.push_back(&root);
    std::vector<int32_t> expectedIDs;
    for (GameObject* g : expected) {
      // These objects carry only a Transform, so each gives two ids, with the component ahead of
      // its game object.
      expectedIDs.push_back(g->GetTransform()->GetInstanceID());
      expectedIDs.push_back(g->GetInstanceID());
    }
    static std::vector<int32_t> order;
    order.clear();
    auto record = [](void*, Object* object, int kind) {
      if (kind == kObjectEventDestroy) order.push_back(object->GetInstanceID());
    };
    for (GameObject* g : expected) {
      g->AddEventCallback(record, nullptr);
      g->GetTransform()->AddEventCallback(record, nullptr);
    }
    DestroyObjectImmediate(&root, false);
    EXPECT_EQ(order, expectedIDs);
    for (int32_t id : expectedIDs) EXPECT_EQ(LookupInMap(id), nullptr);
  }
}

// Switching the child off runs its component's Deactivate, and the hook destroys the parent from
// inside that pass. The parent and sibling go, while the child is detached and kept because the
// pass is still working on it.
TEST_F(DestroyTest, AChildInTheMiddleOfAnActivationPassSurvivesAsARootWithItsChildren) {
  GameObject& parent = Make("parent");
  GameObject& sibling = Make("sibling", &parent);
  GameObject& child = Make("child", &parent);
  GameObject& grandchild = Make("grandchild", &child);
  Add(child, kClassIDMeshFilter);
  const int32_t parentID = parent.GetInstanceID();
  const int32_t siblingID = sibling.GetInstanceID();
  // The child is switched off on its own; while it is deactivated, its component destroys the parent
  // and then tries to destroy a component of the child itself.
  static GameObject* target = nullptr;
  target = &parent;
  Hooked::onDeactivate = [](Hooked& self) {
    Hooked::onDeactivate = nullptr;
    DestroyObjectImmediate(target, false);
    DestroyObjectImmediate(&self, false);
  };
  LogCapture log;
  child.SetActive(false);
  EXPECT_EQ(LookupInMap(parentID), nullptr);
  EXPECT_EQ(LookupInMap(siblingID), nullptr);
  EXPECT_EQ(LookupInMap(child.GetInstanceID()), &child);
  EXPECT_EQ(child.GetTransform()->GetParent(), nullptr);
  EXPECT_EQ(grandchild.GetTransform()->GetParent(), child.GetTransform());
  // The child must not keep a being-destroyed mark from the parent's destroy, or later attempts to
  // destroy it would be refused as repeats.
  EXPECT_FALSE(child.IsDestroying());
  EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
  EXPECT_TRUE(log.Contains("Cannot destroy Component while GameObject is being activated or deactivated."));
  // Transform and MeshFilter are both still there, so the refused component destroy removed
  // nothing.
  EXPECT_EQ(child.GetComponentCount(), 2);

  // The child itself, while it is in the pass, is refused outright.
  static GameObject* self = nullptr;
  self = &child;
  // Switched on again so that the next SetActive(false) is a real change and runs Deactivate once
  // more.
  child.SetActive(true);
  Hooked::onDeactivate = [](Hooked&) { DestroyObjectImmediate(self, false); };
  child.SetActive(false);
  EXPECT_EQ(LookupInMap(child.GetInstanceID()), &child);
}

// Gives one count per allocator in index order, with the fallback allocator last, so two results
// can be compared position by position. Reserving first keeps the vector from growing while the
// counts are being read.
std::vector<int> LiveAllocationCounts() {
  MemoryManager& manager = GetMemoryManager();
  std::vector<int> counts;
  counts.reserve(static_cast<size_t>(manager.GetAllocatorCount()) + 1);
  for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    counts.push_back(manager.GetAllocatorAt(i)->GetNumberOfAllocations());
  counts.push_back(manager.GetFallbackAllocator()->GetNumberOfAllocations());
  return counts;
}

TEST_F(DestroyTest, AThousandObjectHierarchyIsFreedOnTheDeletionThreadAndEveryAllocatorReturnsToItsBaseline) {
  // Batch deletion is stopped here so the baseline is taken without the thread. The closing count
  // is taken in the same state, which keeps whatever the thread itself needs out of the
  // comparison.
  ShutdownBatchDelete();
  ScopedClassFactory<ThreadProbe> probes(kClassIDBoxCollider);
  constexpr int kGameObjects = 250;  // each with a Transform, a MeshFilter and a BoxCollider
  std::vector<int32_t> ids;
  // The containers that live across the measurement get their storage before the baseline is
  // taken. Each game object yields four ids: itself and its three components.
  ids.reserve(kGameObjects * 4);
  std::vector<GameObject*> made;
  made.reserve(kGameObjects);
  // Warm what stays for the rest of the run: the rule tables, the log's and the name table's first use.
  {
    GameObject* warm = CreateGameObjectWithComponents("node", "Transform", "MeshFilter", "BoxCollider", nullptr);
    DestroyObjectImmediate(warm, false);
  }
  // The warm-up object also carried a ThreadProbe, which was counted when it was destroyed, so
  // both counters start over.
  ThreadProbe::freedOnMain = 0;
  ThreadProbe::freedElsewhere = 0;
  std::vector<int> baseline = LiveAllocationCounts();
  std::vector<int> after;
  after.reserve(baseline.size());

  InitializeBatchDelete();
  ASSERT_TRUE(IsBatchDeleteThreadRunning());
  // Object i hangs under object (i - 1) / 3: objects 1 to 3 under 0, 4 to 6 under 1, and the last,
  // 249, under 82. Parents are thus always made before their children, and destroying made[0]
  // takes the whole tree.
  for (int i = 0; i < kGameObjects; ++i) {
    GameObject* g = CreateGameObjectWithComponents("node", "Transform", "MeshFilter", "BoxCollider", nullptr);
    // A tree three wide, so the walk goes deep as well as wide.
    if (i > 0) g->GetTransform()->SetParent(made[static_cast<size_t>((i - 1) / 3)]->GetTransform(), false);
    made.push_back(g);
    ids.push_back(g->GetInstanceID());
    for (const ComponentPair& pair : g->GetComponentContainer()) ids.push_back(pair.component->GetInstanceID());
  }
  ASSERT_EQ(ids.size(), 1000u);
  DestroyObjectImmediate(made[0], false);
  // Checked before the shutdown below: the ids must stop resolving as soon as the destroy call
  // returns, even if the memory is still waiting to be freed.
  for (int32_t id : ids) EXPECT_EQ(LookupInMap(id), nullptr);
  ShutdownBatchDelete();  // waits for the thread to free what it was given

  after = LiveAllocationCounts();
  EXPECT_EQ(after, baseline);
  // There is one probe per game object, so this proves that every one was freed away from the main
  // thread.
  EXPECT_EQ(ThreadProbe::freedElsewhere.load(), kGameObjects);
  EXPECT_EQ(ThreadProbe::freedOnMain.load(), 0);
  InitializeBatchDelete();
}

// Counterpart of the test above: with batch deletion shut down, the single probe must already be
// freed, on the main thread, when the destroy call returns.
TEST_F(DestroyTest, WithoutTheDeletionThreadBatchesAreFreedAtCommit) {
  ShutdownBatchDelete();
  ScopedClassFactory<ThreadProbe> probes(kClassIDBoxCollider);
  ThreadProbe::freedOnMain = 0;
  GameObject* g = CreateGameObjectWithComponents("g", "Transform", "BoxCollider", nullptr);
  DestroyObjectImmediate(g, false);
  EXPECT_EQ(ThreadProbe::freedOnMain.load(), 1);
  InitializeBatchDelete();
}

// Contrasts two ways of destroying persistent objects. Deleting by id drops them from memory and
// never calls the unpersist hook, while destroying a hierarchy calls it for the persistent object.
TEST_F(DestroyTest, ObjectsByInstanceIDAreFreedInBatchesWithoutLeavingTheirFiles) {
  // Static so that the captureless hook can reach it, and set to zero explicitly because a
  // repeated run would keep the old count.
  static int unpersistCalls = 0;
  unpersistCalls = 0;
  PersistentManagerHooks hooks = {};
  hooks.makeObjectUnpersistent = [](int32_t, int mode) {
    EXPECT_EQ(mode, 1);
    ++unpersistCalls;
  };
  SetPersistentManagerHooks(hooks);
  std::vector<int32_t> ids;
  for (int i = 0; i < 600; ++i) {
    Object* object = NewRegisteredObject<EditorExtension>();
    object->SetIsPersistent(true);
    ids.push_back(object->GetInstanceID());
  }
  // Sits in the middle, giving 601 entries, so the objects behind it must still be deleted after
  // the skip.
  ids.insert(ids.begin() + 300, 0);  // not in the map: skipped
  BatchDeleteObjectsByInstanceID(ids.data(), static_cast<int>(ids.size()));
  for (int32_t id : ids) EXPECT_EQ(LookupInMap(id), nullptr);
  EXPECT_EQ(unpersistCalls, 0);

  // A persistent object of a destroyed hierarchy is recorded as destroyed in its file.
  GameObject& g = Make("g");
  g.SetIsPersistent(true);
  DestroyGameObjectHierarchy(g);
  // Only the game object was marked persistent and its Transform was not, hence exactly one call.
  EXPECT_EQ(unpersistCalls, 1);
  // The hooks are global; clearing them keeps later tests from calling into this one's counter.
  SetPersistentManagerHooks(PersistentManagerHooks{});
}

// Objects of one batch under several labels, in runs and alone, on the deletion thread and without it:
// each block goes back to the allocator of its own label, and nothing is left over anywhere.
TEST_F(DestroyTest, ABatchOfObjectsUnderMixedLabelsReturnsEveryAllocatorToItsBaseline) {
  for (bool thread : {true, false}) {
    SCOPED_TRACE(thread ? "deletion thread" : "at commit");
    ShutdownBatchDelete();
    // Taken while batch deletion is shut down, and compared again only after the next shutdown, so
    // the thread's own memory does not count in either figure.
    const std::vector<int> baseline = LiveAllocationCounts();
    if (thread) InitializeBatchDelete();
    // Picked by (i * 7 / 3) % 6 in integer arithmetic, which mixes changes and runs: i = 0, 1, 2
    // gives indices 0, 2, 4 and three different labels, while i = 10 and 11 give 5 and 1, both
    // kMemBaseObject.
    const MemLabel labels[] = {kMemBaseObject, kMemBaseObject, kMemDefault, kMemTexture, kMemTexture, kMemBaseObject};
    std::vector<int32_t> ids;
    for (int i = 0; i < 300; ++i)
      ids.push_back(NewRegisteredObject<EditorExtension>(labels[(i * 7 / 3) % 6])->GetInstanceID());
    BatchDeleteObjectsByInstanceID(ids.data(), static_cast<int>(ids.size()));
    ShutdownBatchDelete();  // waits for the thread to free what it was given
    EXPECT_EQ(LiveAllocationCounts(), baseline);
    // Matching counts alone would not show a block returned in a way that damaged an allocator's
    // bookkeeping, so each allocator also checks itself.
    for (int i = 0; i < GetMemoryManager().GetAllocatorCount(); ++i)
      EXPECT_TRUE(GetMemoryManager().GetAllocatorAt(i)->CheckIntegrity()) << GetMemoryManager().GetAllocatorAt(i)->GetName();
  }
  InitializeBatchDelete();
}

// Adds a delayed-call manager and a frame clock driven by hand. Tests queue a destroy, then step
// time with RunFrameAt, and nothing queued runs until they do.
class DelayedDestroyTest : public DestroyTest {
 protected:
  void SetUp() override {
    DestroyTest::SetUp();
    // The clock is global, and delays count from its current time, so each test starts from a
    // fresh one.
    GetFrameClock() = FrameClock();
    manager = static_cast<DelayedCallManager*>(
        ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    // DestroyObjectDelayed is not handed a manager; it has to find this one through the context
    // slot.
    SetManagerInContext(kManagerSlotDelayedCallManager, manager);
  }
  void TearDown() override {
    // The manager goes first, while batch deletion is still running; the base TearDown shuts that
    // down.
    DestroySingleObject(manager);
    GetFrameClock() = FrameClock();
    DestroyTest::TearDown();
  }
  // Takes an absolute time, not a step, so successive calls should pass growing values. The frame
  // count advances too, making each call a new frame to the manager.
  void RunFrameAt(double seconds) {
    GetFrameClock().frameTime = seconds;
    GetFrameClock().frameCount++;
    manager->Update(kDelayedCallFrame);
  }
  DelayedCallManager* manager = nullptr;
};

TEST_F(DelayedDestroyTest, AForbiddenImmediateDestroySucceedsWhenQueuedWithADelay) {
  GameObject& g = Make("g");
  const int32_t id = g.GetInstanceID();
  SetImmediateDestroyForbidden(true);
  LogCapture log;
  DestroyObjectImmediate(&g, false);
  EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted"));
  // Queueing is accepted while the ban is on. The ban is lifted before any frame runs, so the
  // destroy happens at a permitted moment: not at 0.5, but by 1.5, past the delay of 1.0.
  DestroyObjectDelayed(&g, 1.0f);
  SetImmediateDestroyForbidden(false);
  RunFrameAt(0.5);
  EXPECT_EQ(LookupInMap(id), &g);
  RunFrameAt(1.5);
  EXPECT_EQ(LookupInMap(id), nullptr);
}

TEST_F(DelayedDestroyTest, AnObjectDestroyedBeforeItsDelayIsLeftAlone) {
  GameObject& g = Make("g");
  Component& c = Add(g, kClassIDMeshFilter);
  DestroyObjectDelayed(&c, 1.0f);
  DestroyObjectDelayed(&g, 2.0f);
  DestroyObjectImmediate(&g, false);
  // Created after the immediate destroy, so only the frame is checked. At 5.0 both delays, 1.0 and
  // 2.0, have passed, and neither call may log anything about its vanished target.
  LogCapture log;
  RunFrameAt(5.0);
  EXPECT_TRUE(log.Entries().empty()) << log.All();
}

}  // namespace
