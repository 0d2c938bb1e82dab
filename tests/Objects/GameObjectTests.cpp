// Game objects: the component list and its queries, activation and the active lists, layers and tags,
// the load repairs, the serialized layout, and the components' own side of the links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Math/TransferFakes.h"
#include "GameObjectTestHelpers.h"
#include "Runtime/Serialize/ReferenceRemapper.h"

using namespace game_object_tests;

namespace {

// Takes a snapshot, so that a test can search it and look at its end. It does not follow later
// changes: after an activation or a change of tag it has to be taken again.
std::vector<GameObject*> ListContents(GameObjectList& list) {
  std::vector<GameObject*> result;
  for (GameObject* g : list) result.push_back(g);
  return result;
}

// Each test starts with a fresh message table and an empty world. The world destroys what it holds
// in reverse order of creation, so whatever a test or the engine destroys earlier must be
// forgotten first, and whatever the engine creates on its own must be handed over with Keep.
class GameObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMessageTable();
    // These lists are static members of Listener, so entries of an earlier test would still be
    // there.
    Listener::woken.clear();
    Listener::deactivated.clear();
  }
  TestWorld world;
};

TEST_F(GameObjectTest, ANewGameObjectIsInactiveAndJoinsTheActiveListsWhenActivated) {
  GameObject& g = world.Make("g");
  EXPECT_EQ(g.GetComponentCount(), 1);
  EXPECT_EQ(g.GetComponentClassIDAtIndex(0), kClassIDTransform);
  EXPECT_FALSE(g.IsActive());
  EXPECT_FALSE(g.IsInActiveList());
  // A second object is activated first, so that finding g at the back shows that activation
  // appends; with g alone, front and back would be the same.
  GameObject& earlier = world.Make("earlier");
  earlier.SetActive(true);
  g.SetActive(true);
  EXPECT_TRUE(g.IsActive());
  std::vector<GameObject*> untagged = ListContents(GetActiveUntaggedGameObjects());
  // At least two, not exactly two: the list is shared by the whole engine and may hold other
  // objects.
  ASSERT_GE(untagged.size(), 2u);
  EXPECT_EQ(untagged.back(), &g);
  // Setting a tag on an active object moves it from the untagged list to the tagged one at once,
  // without a new activation.
  g.SetTag(5);
  EXPECT_EQ(ListContents(GetActiveTaggedGameObjects()).back(), &g);
  untagged = ListContents(GetActiveUntaggedGameObjects());
  EXPECT_EQ(std::find(untagged.begin(), untagged.end(), &g), untagged.end());
  g.SetActive(false);
  EXPECT_FALSE(g.IsInActiveList());
}

TEST_F(GameObjectTest, ActivationWakesTheSubtreeAfterTheWalkAndDeactivationTellsChildrenFirst) {
  GameObject& parent = world.Make("parent");
  GameObject& child = world.Make("child", parent.GetTransform());
  Listener& parentListener = world.AddListener(parent);
  Listener& childListener = world.AddListener(child);
  // Only the child's own switch goes on. Its parent is still off, so the child is not active and
  // its listener is not woken until the parent is switched on below.
  child.SetActive(true);
  EXPECT_TRUE(child.IsSelfActive());
  EXPECT_FALSE(child.IsActive());
  EXPECT_TRUE(Listener::woken.empty());

  parent.SetActive(true);
  EXPECT_TRUE(child.IsActive());
  // Queue order: the walk visits the children before its own components.
  EXPECT_EQ(Listener::woken, (std::vector<int32_t>{childListener.GetInstanceID(), parentListener.GetInstanceID()}));

  parent.SetActive(false);
  EXPECT_EQ(Listener::deactivated, (std::vector<int32_t>{childListener.GetInstanceID(), parentListener.GetInstanceID()}));
  EXPECT_FALSE(child.IsActive());

  // Inactive through its parent only: the switch is cleared and nobody is told.
  Listener::deactivated.clear();
  child.Deactivate(0);
  EXPECT_FALSE(child.IsSelfActive());
  EXPECT_TRUE(Listener::deactivated.empty());
}

TEST_F(GameObjectTest, ReparentingUnderAnInactiveParentDeactivatesTheObject) {
  GameObject& inactiveParent = world.Make("inactive");
  GameObject& g = world.Make("g");
  Listener& listener = world.AddListener(g);
  g.SetActive(true);
  ASSERT_TRUE(g.IsActive());
  // Nobody calls SetActive(false) here: the new parent's state alone takes the object out of
  // activity, and its components are told as in any other deactivation.
  g.GetTransform()->SetParent(inactiveParent.GetTransform(), true);
  EXPECT_FALSE(g.IsActive());
  EXPECT_EQ(Listener::deactivated, std::vector<int32_t>{listener.GetInstanceID()});
}

TEST_F(GameObjectTest, APersistentGameObjectIsNeverActive) {
  GameObject& g = world.Make("asset");
  g.SetIsPersistent(true);
  // The switch is stored although the object does not become active, so the two queries differ.
  g.SetActive(true);
  EXPECT_TRUE(g.IsSelfActive());
  EXPECT_FALSE(g.IsActive());
}

TEST_F(GameObjectTest, ReenteringTheActivationWalkIsReportedAndLeftUnpropagated) {
  struct Toggler : Listener {
    using Listener::Listener;
    // Runs inside the walk started by SetActive(false) below, and so asks for an activation of the
    // same object while that walk is still under way.
    void Deactivate(int) override { GetGameObject().SetActive(true); }
  };
  GameObject& g = world.Make("g");
  Toggler* toggler = NewRegisteredObject<Toggler>();
  world.Keep(toggler);
  g.AddComponentInternal(toggler);
  g.SetActive(true);
  LogCapture log;
  g.SetActive(false);
  EXPECT_TRUE(log.Contains("GameObject is already being activated or deactivated."));
  // The mark for a running walk must be cleared once the outer call returns, or every later
  // activation of this object would be refused.
  EXPECT_FALSE(g.IsActivating());
}

TEST_F(GameObjectTest, LayersOutOfRangeAreRefusedAndValidOnesAreAnnounced) {
  GameObject& g = world.Make("g");
  Listener& listener = world.AddListener(g);
  g.SetLayer(4);
  // Drops what the setup and the change to layer 4 sent, so that the checks below see only the two
  // calls that follow.
  ReceivedMessages().clear();
  LogCapture log;
  // 32 is the first value outside the range and 31, used below, the last one inside. A refused
  // call keeps layer 4 and sends no message.
  g.SetLayer(32);
  EXPECT_EQ(g.GetLayer(), 4u);
  EXPECT_TRUE(log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
  EXPECT_TRUE(ReceivedMessages().empty());
  g.SetLayer(31);
  EXPECT_EQ(g.GetLayer(), 31u);
  EXPECT_EQ(MessagesOf(listener.GetInstanceID()), std::vector<std::string>{"OnLayersChanged"});
}

TEST_F(GameObjectTest, QueriesScanThePairsByExactClassOrDerivation) {
  GameObject& g = world.Make("g");
  auto& meshRenderer = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshRenderer>>());
  auto& trail = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDTrailRenderer>>());
  g.AddComponentInternal(&meshRenderer);
  g.AddComponentInternal(&trail);
  // Both renderers derive from Renderer, and the query gives the first in list order. The exact
  // query for Renderer finds nothing, because no entry is recorded under that ID itself.
  EXPECT_EQ(g.QueryComponentByClass(kClassIDRenderer), &meshRenderer);
  EXPECT_EQ(g.QueryComponentByExactClassID(kClassIDTrailRenderer), &trail);
  EXPECT_EQ(g.QueryComponentByExactClassID(kClassIDRenderer), nullptr);
  EXPECT_EQ(g.CountDerivedComponents(kClassIDRenderer), 2u);
  // The Transform counts too: it sits at index 0, the mesh renderer at 1 and the trail at 2, which
  // gives three components.
  EXPECT_EQ(g.CountDerivedComponents(kClassIDComponent), 3u);
  EXPECT_EQ(g.GetComponentIndex(&trail), 2);
  EXPECT_EQ(g.GetTransform(), g.QueryComponentByClass(kClassIDTransform));
}

// Class queries judge entries by their recorded class IDs, which can be stale (a component recorded
// under another class, or under an ID no class has, before the load-time repair): for every class, the
// query answers what a derivation test of each recorded ID in list order answers.
TEST_F(GameObjectTest, ClassQueriesJudgeTheRecordedIDsForEveryClass) {
  GameObject& g = world.Make("g");
  auto& light = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDLight>>());
  auto& staleAsCamera = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshRenderer>>());
  auto& staleAsNothing = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDTrailRenderer>>());
  auto& meshRenderer = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshRenderer>>());
  auto& camera = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDCamera>>());
  for (Component* component : {static_cast<Component*>(&light), static_cast<Component*>(&staleAsCamera),
                               static_cast<Component*>(&staleAsNothing), static_cast<Component*>(&meshRenderer),
                               static_cast<Component*>(&camera)})
    g.AddComponentInternal(component);
  constexpr int kUnregistered = 7;
  // The test rests on this ID having no class record; should a class ever take it, this stops the
  // test instead of letting it check something else.
  ASSERT_EQ(FindClassRecord(kUnregistered), nullptr);
  // Index 0 is the Transform and 1 the light. Index 2 is a mesh renderer recorded as Camera, index
  // 3 a trail renderer recorded under the unregistered ID; indices 4 and 5 keep their true IDs.
  g.GetComponentContainerInternal()[2].classID = kClassIDCamera;
  g.GetComponentContainerInternal()[3].classID = kUnregistered;
  for (int classID = 0; classID < kClassIDCount; ++classID) {
    Component* expected = nullptr;
    // The plain form of the rule: walk the list and stop at the first entry whose recorded ID
    // derives from the class asked for. The query must agree for each ID below the class count,
    // IDs without a class included.
    for (int i = 0; i < g.GetComponentCount() && expected == nullptr; ++i)
      if (IsDerivedFrom(g.GetComponentClassIDAtIndex(i), classID)) expected = &g.GetComponentAtIndex(i);
    EXPECT_EQ(g.QueryComponentByClass(classID), expected) << "class " << classID;
  }
  // The cases that tell the recorded ID from the component's own class, and a class with subclasses.
  EXPECT_EQ(g.QueryComponentByClass(kClassIDCamera), &staleAsCamera);
  // A trail renderer is attached, but its entry says otherwise, so it is not found.
  EXPECT_EQ(g.QueryComponentByClass(kClassIDTrailRenderer), nullptr);
  // Even asking for the very ID recorded at index 3 finds nothing, since an ID without a class
  // derives from nothing.
  EXPECT_EQ(g.QueryComponentByClass(kUnregistered), nullptr);
  EXPECT_EQ(g.QueryComponentByClass(kClassIDMeshRenderer), &meshRenderer);
  // Index 2 is passed over because its recorded ID is Camera, although the component there is a
  // mesh renderer; the answer comes from index 4.
  EXPECT_EQ(g.QueryComponentByClass(kClassIDRenderer), &meshRenderer);
  EXPECT_EQ(g.QueryComponentByClass(kClassIDBehaviour), &light);
}

// Records what the reachability collector is told, in order.
struct RecordingCollector : GenerateIDFunctor {
  // Hands the ID back unchanged, so that collecting cannot redirect a reference.
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override {
    ids.push_back(instanceID);
    flags.push_back(metaFlags);
    return instanceID;
  }
  // Parallel to flags: the entries at one index come from the same call.
  std::vector<int32_t> ids;
  std::vector<uint32_t> flags;
};

TEST_F(GameObjectTest, TheCollectorFastPathsReportComponentsAndTheirGameObject) {
  GameObject& g = world.Make("g");
  auto& filter = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  g.AddComponentInternal(&filter);
  RecordingCollector fromObject;
  g.CollectReferences(fromObject);
  // The components come in list order, and the game object does not report itself.
  EXPECT_EQ(fromObject.ids, (std::vector<int32_t>{g.GetTransform()->GetInstanceID(), filter.GetInstanceID()}));
  EXPECT_EQ(fromObject.flags, (std::vector<uint32_t>{0, 0}));

  RecordingCollector fromComponent;
  filter.CollectReferences(fromComponent);
  EXPECT_EQ(fromComponent.ids, std::vector<int32_t>{g.GetInstanceID()});

  auto& loose = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  RecordingCollector unattached;
  loose.CollectReferences(unattached);
  // A component without a game object still makes one report, with ID 0, instead of staying
  // silent.
  EXPECT_EQ(unattached.ids, std::vector<int32_t>{0});
}

TEST_F(GameObjectTest, RemovingAComponentAnnouncesItAfterItLeftTheList) {
  // The starting values differ from all the expected results (-1, null and the removed component),
  // so the checks fail if the handler never runs.
  struct Observation {
    int indexInList = -2;
    GameObject* owner = reinterpret_cast<GameObject*>(1);
    Component* value = nullptr;
  };
  // The handler is a lambda without captures, as a plain function pointer requires, so what it
  // reads and writes has to be static.
  static Observation seen;
  static GameObject* removedFrom = nullptr;
  // The extra registration runs after the standard ones and before the handler matrix is built.
  BuildMessageTable([] {
    GameObject::RegisterMessageHandler(kClassIDCamera, Messages::kOnDidRemoveComponent,
                                       [](Object*, int32_t, MessageData* data) {
                                         Component* removed = static_cast<Component*>(data->pointerValue);
                                         seen.value = removed;
                                         seen.owner = removed->GetGameObjectPtr();
                                         seen.indexInList = removedFrom->GetComponentIndex(removed);
                                       },
                                       kClassIDComponent);
  });
  GameObject& g = world.Make("g");
  // Must be set before the removal, because the handler reads the list through this pointer.
  removedFrom = &g;
  // The handler is registered for the listener's class, so without a listener on the object nobody
  // would receive the message. It takes index 1, which puts the extra component at index 2.
  world.AddListener(g);
  auto& extra = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  g.AddComponentInternal(&extra);
  // By the time the message arrives the component has neither an owner nor a place in the list, so
  // a handler can identify it only through the pointer in the message.
  g.RemoveComponentAtIndex(2);
  EXPECT_EQ(seen.value, &extra);
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_EQ(seen.indexInList, -1);
}

TEST_F(GameObjectTest, AGameObjectBeingDestroyedTellsItsComponentsAndCannotBeReparented) {
  // Inherits the listener's class ID, so it counts as a handler of the same messages and gives the
  // game object a nonzero mask to lose.
  struct Watcher : Listener {
    using Listener::Listener;
    void WillDestroyGameObject() override { told = true; }
    void SupportedMessagesDidChange(uint32_t mask) override { masks.push_back(mask); }
    bool told = false;
    std::vector<uint32_t> masks;
  };
  GameObject& g = world.Make("g");
  GameObject& parent = world.Make("parent");
  Watcher& watcher = world.Keep(NewRegisteredObject<Watcher>());
  g.AddComponentInternal(&watcher);
  EXPECT_EQ(g.GetSupportedMessages(), 8u);
  // Adding the component may already have reported a mask; only reports made after the destruction
  // notice count below.
  watcher.masks.clear();
  // Called directly, without destroying anything, so that the object can still be examined in the
  // state between the notice and its end.
  g.WillDestroyGameObject();
  EXPECT_TRUE(watcher.told);
  // Refused in both directions: the object can neither move under a new parent nor take a new
  // child.
  EXPECT_FALSE(g.GetTransform()->SetParent(parent.GetTransform(), true));
  EXPECT_FALSE(parent.GetTransform()->SetParent(g.GetTransform(), true));
  // A recomputation now yields an empty mask, and the components are not told of that change.
  g.UpdateSupportedMessages();
  EXPECT_EQ(g.GetSupportedMessages(), 0u);
  EXPECT_TRUE(watcher.masks.empty());
}

// Load repairs

class GameObjectConsistency : public GameObjectTest {
 protected:
  // The transform belongs to no game object yet. The world holds it, so a test in which a repair
  // destroys it must forget it first.
  Transform& NewTransform() {
    return world.Keep(static_cast<Transform*>(ProduceObject(kClassIDTransform, 0, kMemBaseObject, CreationMode::Register)));
  }
  // Records the class ID as given, without comparing it to the component's own class, and sets the
  // link back to the game object. A null component makes an entry whose component did not load.
  // Tests that need a broken link change it after this call.
  void Append(GameObject& g, Component* component, int classID) {
    g.GetComponentContainerInternal().push_back(ComponentPair{classID, component});
    if (component != nullptr) component->SetGameObjectInternal(&g);
  }
  // Reads the recorded IDs, not those of the components, so a repair that leaves a stale ID in
  // place shows up.
  std::vector<int> ClassIDs(GameObject& g) {
    std::vector<int> ids;
    for (const ComponentPair& pair : g.GetComponentContainer()) ids.push_back(pair.classID);
    return ids;
  }
};

TEST_F(GameObjectConsistency, DuplicatesAndMisplacedTransformsAreRepaired) {
  GameObject& g = world.Make("g");
  Transform& transform = *g.GetTransform();
  auto& filter = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  auto& light = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDLight>>());
  g.GetComponentContainerInternal().clear();
  // The recorded value is 99.
  Append(g, &filter, 999 % 300);  // a stale class ID, overwritten from the component
  Append(g, &light, kClassIDLight);
  Append(g, &transform, kClassIDTransform);
  // The same transform a second time, as opposed to a second transform. The list goes from filter,
  // light, transform, transform to transform, filter, light: the duplicate is dropped, the
  // transform moves to the front, and the others keep their order.
  Append(g, &transform, kClassIDTransform);
  LogCapture log;
  g.CheckConsistency();
  EXPECT_EQ(ClassIDs(g), (std::vector<int>{kClassIDTransform, kClassIDMeshFilter, kClassIDLight}));
  EXPECT_TRUE(log.Contains("Object GameObject (named 'g') has multiple entries of the same Transform component. Removing it!"));
  // A repeated entry must not be taken for two transforms, which would lead to the merge of a
  // transform with itself.
  EXPECT_FALSE(log.Contains("multiple Transform components"));
}

TEST_F(GameObjectConsistency, BrokenEntriesAreRemovedOrFixedWithTheirTexts) {
  GameObject& g = world.Make("g");
  GameObject& other = world.Make("other");
  auto& orphan = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  auto& foreign = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDLight>>());
  Append(g, &orphan, kClassIDMeshFilter);
  // Only the link back is missing, so the entry stays and the link is restored.
  orphan.SetGameObjectInternal(nullptr);
  Append(g, &foreign, kClassIDLight);
  // The component names another game object as its owner, so it is not claimed back: the entry
  // goes.
  foreign.SetGameObjectInternal(&other);
  // With no component to ask, the report can take the name AudioSource only from the recorded ID.
  Append(g, nullptr, kClassIDAudioSource);
  LogCapture log;
  g.CheckConsistency();
  EXPECT_EQ(ClassIDs(g), (std::vector<int>{kClassIDTransform, kClassIDMeshFilter}));
  EXPECT_EQ(orphan.GetGameObjectPtr(), &g);
  // Only the entry is removed; the component object lives on and is marked through its hide flags.
  EXPECT_EQ(foreign.GetHideFlags(), 61);
  EXPECT_TRUE(log.Contains("Component (MeshFilter) has a broken GameObject reference. Fixing!"));
  EXPECT_TRUE(log.Contains("Failed to load component (Light)! Removing it!"));
  EXPECT_TRUE(log.Contains("Component AudioSource could not be loaded when loading game object. Cleaning up!"));
}

TEST_F(GameObjectConsistency, AMissingTransformIsAddedWithOneReport) {
  GameObject& g = world.Make("g");
  Transform* original = g.GetTransform();
  g.GetComponentContainerInternal().clear();
  // Cuts the second side of the link as well, so that nothing leads from the old transform to the
  // game object. The world still holds it and destroys it at the end.
  original->SetGameObjectInternal(nullptr);
  auto& filter = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  Append(g, &filter, kClassIDMeshFilter);
  LogCapture log;
  g.CheckConsistency();
  // Stops the test on failure, since the lines below use the transform that the repair should have
  // put in front.
  ASSERT_EQ(ClassIDs(g), (std::vector<int>{kClassIDTransform, kClassIDMeshFilter}));
  // The repair created this transform, so the world does not know it yet.
  world.Keep(g.GetTransform());
  EXPECT_EQ(g.GetTransform()->GetGameObjectPtr(), &g);
  EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
  // Exactly one entry: adding the transform must not set off reports of its own.
  EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(GameObjectConsistency, TwoTransformsMergeIntoTheFirstUnlessTheObjectIsAnAsset) {
  GameObject& g = world.Make("g");
  Transform& first = *g.GetTransform();
  first.SetLocalPosition(Vector3f(1, 2, 3));
  Transform& second = NewTransform();
  second.Reset();
  second.SetLocalPosition(Vector3f(9, 9, 9));
  Transform& secondsChild = world.MakeTransform("secondsChild");
  Append(g, &second, kClassIDTransform);
  // The link is made by hand from both sides, child to parent and parent to child; the merge has
  // to change both.
  secondsChild.SetParentInternal(&second);
  second.GetChildrenInternal().push_back(&secondsChild);

  // The asset case comes first because it only reports and leaves both transforms in place, so the
  // same object can then go through the merge.
  g.SetIsPersistent(true);
  {
    LogCapture log;
    g.CheckConsistency();
    EXPECT_TRUE(log.Contains("Prefab has multiple Transform components! Removing them automatically would not be safe."));
    EXPECT_EQ(g.GetComponentCount(), 2);
  }
  g.SetIsPersistent(false);
  // Read beforehand, because the merge destroys the second transform and its ID can no longer be
  // asked for.
  const int32_t secondID = second.GetInstanceID();
  // Otherwise the world would destroy the merged transform a second time.
  world.Forget(&second);
  LogCapture log;
  g.CheckConsistency();
  EXPECT_TRUE(log.Contains("GameObject has multiple Transform components! Merged into single one."));
  EXPECT_EQ(g.GetComponentCount(), 1);
  EXPECT_EQ(g.GetTransform(), &first);
  // Only the children move over. The position stays that of the first transform and (9, 9, 9) is
  // lost.
  EXPECT_EQ(first.GetLocalPosition(), Vector3f(1, 2, 3));
  ASSERT_EQ(first.GetChildCount(), 1);
  EXPECT_EQ(&first.GetChild(0), &secondsChild);
  EXPECT_EQ(secondsChild.GetParent(), &first);
  EXPECT_FALSE(IsObjectAvailable(secondID));
}

TEST_F(GameObjectConsistency, AComponentMissingFromItsGameObjectsListIsAppended) {
  GameObject& g = world.Make("g");
  auto& filter = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  // Half a link: the component names its owner, while the owner's list does not contain the
  // component.
  filter.SetGameObjectInternal(&g);
  LogCapture log;
  // Here the repair starts from the component, not from the game object; the entry lands behind
  // the Transform, at index 1.
  filter.CheckConsistency();
  EXPECT_EQ(g.GetComponentIndex(&filter), 1);
  EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component MeshFilter. Fixing."));
  LogCapture quiet;
  // A second run finds nothing to repair and must stay silent.
  filter.CheckConsistency();
  EXPECT_TRUE(quiet.Entries().empty());
}

// Components on their own

TEST_F(GameObjectTest, AnUnattachedComponentIsNamedByItsClassAndSendsNothing) {
  auto& filter = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  EXPECT_STREQ(filter.GetName(), "MeshFilter");
  // The name belongs to the game object, so without one there is nowhere to store it and the call
  // has no effect. Once attached, the same call below renames the owner.
  filter.SetName("ignored");
  EXPECT_STREQ(filter.GetName(), "MeshFilter");
  MessageData empty;
  filter.SendMessageAny(Messages::kOnLayersChanged, empty);
  EXPECT_TRUE(ReceivedMessages().empty());
  GameObject& g = world.Make("owner");
  g.AddComponentInternal(&filter);
  filter.SetName("renamed");
  EXPECT_STREQ(g.GetName(), "renamed");
  EXPECT_STREQ(filter.GetName(), "renamed");
}

// Serialized layout

TEST_F(GameObjectTest, LayoutIsVersionFourWithThePairsFirstUnlessCloning) {
  GameObject& g = world.Make("g");
  transfer_fakes::RecordingTransfer recorder;
  recorder.Root(g);
  // Each line holds the depth in the tree, the field name and the type name, in the order in which
  // the fields are transferred.
  const std::vector<std::string> expected = {
      "0 Base GameObject v4", "1 m_Component vector", "2 Array Array", "3 size int", "3 data pair", "4 first int",
      "4 second PPtr<Component>", "5 m_FileID int", "5 m_PathID SInt64", "1 m_Layer unsigned int", "1 m_Name string",
      "2 Array Array", "3 size int", "3 data char", "1 align", "1 m_Tag UInt16", "1 m_IsActive bool"};
  EXPECT_EQ(recorder.Lines(), expected);
  EXPECT_EQ(recorder.MetaFlagsOf("m_Component"), 0x10041u);

  transfer_fakes::RecordingTransfer cloneRecorder;
  cloneRecorder.SetFlags(0x4000);
  cloneRecorder.Root(g);
  std::vector<std::string> withoutComponents = {expected[0]};
  withoutComponents.insert(withoutComponents.end(), expected.begin() + 9, expected.end());
  EXPECT_EQ(cloneRecorder.Lines(), withoutComponents);

  Component& component = *g.GetTransform();
  transfer_fakes::RecordingTransfer componentRecorder;
  componentRecorder.SetFlags(0x4000);
  static_cast<Component&>(component).Transfer(componentRecorder);
  // Under the same flag the component leaves out its side as well, so neither end of the link is
  // transferred.
  EXPECT_TRUE(componentRecorder.Lines().empty());
}

TEST_F(GameObjectTest, StreamedFormReadsBackTheComponentsAndProperties) {
  GameObject& g = world.Make("player");
  auto& filter = world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDMeshFilter>>());
  g.AddComponentInternal(&filter);
  g.SetLayer(9);
  g.SetTag(7);
  g.SetActive(true);
  transfer_fakes::ByteWriter writer;
  g.Transfer(writer);
  // 4 + 2 x (4 + 12) + 4 + (4 + 6, aligned to 12) + 2 + 1.
  EXPECT_EQ(writer.bytes.size(), 4u + 32 + 4 + 12 + 2 + 1);

  GameObject& copy = world.Keep(static_cast<GameObject*>(ProduceObject(kClassIDGameObject, 0, kMemBaseObject, CreationMode::Register)));
  transfer_fakes::ByteReader reader(writer.bytes);
  copy.Transfer(reader);
  EXPECT_STREQ(copy.GetName(), "player");
  EXPECT_EQ(copy.GetLayer(), 9u);
  EXPECT_EQ(copy.GetTag(), 7);
  EXPECT_TRUE(copy.IsSelfActive());
  ASSERT_EQ(copy.GetComponentCount(), 2);
  // The pairs are references, so the copy lists the very components of the original and not copies
  // of them.
  EXPECT_EQ(&copy.GetComponentAtIndex(0), g.GetTransform());
  EXPECT_EQ(&copy.GetComponentAtIndex(1), &filter);
  EXPECT_EQ(copy.GetComponentClassIDAtIndex(1), kClassIDMeshFilter);
}

// A reader of stored data of an older version, as only the matching reader meets it.
class OldVersionReader : public transfer_fakes::ByteReader {
 public:
  using ByteReader::ByteReader;
  // Answers as if the stored version were 3: true when asked about 3 or above, false for 2 and
  // below.
  bool IsStoredVersionAtMost(int version) const { return version >= 3; }
};

TEST_F(GameObjectTest, AnAssetReadFromVersionThreeIsAlwaysSwitchedOn) {
  // Never activated, so the stored switch is off; a copy that reads as switched on can owe that
  // only to the version rule.
  GameObject& g = world.Make("g");
  transfer_fakes::ByteWriter writer;
  g.Transfer(writer);
  for (bool persistent : {true, false}) {
    GameObject& copy = world.Keep(static_cast<GameObject*>(ProduceObject(kClassIDGameObject, 0, kMemBaseObject, CreationMode::Register)));
    copy.SetIsPersistent(persistent);
    OldVersionReader reader(writer.bytes);
    copy.Transfer(reader);
    // The same bytes give two results: the persistent copy is switched on, while the other keeps
    // the stored value.
    EXPECT_EQ(copy.IsSelfActive(), persistent);
    // Undone before the world destroys the copy at the end of the test.
    copy.SetIsPersistent(false);
  }
}

// Adding components for scripts through the bridge's hooks

struct FakeManagedClass {
  const char* name;
  bool isScript;
};

TEST_F(GameObjectTest, ScriptsAddEngineComponentsByClassNameAndAreToldWhenTheNameIsNoEngineClass) {
  // The hooks are lambdas without captures, so what they record has to be static.
  static Object* wrapped = nullptr;
  static void* scriptMadeFor = nullptr;
  GameObjectScriptingHooks hooks = {};
  hooks.getClassOfType = [](void* type) { return static_cast<ScriptingClassPtr>(type); };
  hooks.isScriptComponentClass = [](ScriptingClassPtr c) { return reinterpret_cast<FakeManagedClass*>(c)->isScript; };
  hooks.getClassName = [](ScriptingClassPtr c) { return reinterpret_cast<FakeManagedClass*>(c)->name; };
  // Notes the class and returns null; the script component below is added all the same.
  hooks.ensureScriptForClass = [](ScriptingClassPtr c) -> Object* {
    scriptMadeFor = reinterpret_cast<void*>(c);
    return nullptr;
  };
  hooks.getManagedWrapper = [](Object& object) -> void* {
    wrapped = &object;
    // The wrapper is the same address for any object. That shows that the hook's result is passed
    // through; which object was wrapped is read from the variable itself.
    return &wrapped;
  };
  SetGameObjectScriptingHooks(hooks);
  // Supplies a type for MeshFilter, so that adding one by its class name can produce an object.
  ScopedClassFactory<TestObjectOfClass<kClassIDMeshFilter, Component>> meshFilters(kClassIDMeshFilter);
  GameObject& g = world.Make("g");

  FakeManagedClass component{"MeshFilter", false};
  EXPECT_EQ(AddComponentFromManagedType(g, &component), &wrapped);
  ASSERT_EQ(g.GetComponentCount(), 2);
  EXPECT_EQ(wrapped, &g.GetComponentAtIndex(1));
  // The engine created this component, so the world has to be given it.
  world.Keep(wrapped);

  LogCapture log;
  FakeManagedClass plain{"Dictionary", false};
  // The class is neither a script nor named like an engine class: nothing is added, and the caller
  // gets null along with the report.
  EXPECT_EQ(AddComponentFromManagedType(g, &plain), nullptr);
  EXPECT_TRUE(log.Contains("AddComponent asking for \"Dictionary\" which is not a Orvex engine type."));
  EXPECT_EQ(AddComponentFromManagedType(g, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("AddComponent asking for invalid type"));
  // The rules' refusal reaches the log: a second MeshFilter.
  EXPECT_EQ(AddComponentFromManagedType(g, &component), nullptr);
  // The rules refuse it although the class is known and can be produced.
  EXPECT_TRUE(log.Contains("Can't add component 'MeshFilter' to g because such a component is already added to the game object!"));
  // Script components are made sure of their script first, then added as script components.
  FakeManagedClass script{"PlayerController", true};
  EXPECT_EQ(AddComponentFromManagedType(g, &script), &wrapped);
  // The hook receives the class of the script being added, not that of an earlier call.
  EXPECT_EQ(scriptMadeFor, static_cast<void*>(&script));
  // Three, not four: the refused MeshFilter left nothing behind, so the script component is at
  // index 2.
  ASSERT_EQ(g.GetComponentCount(), 3);
  EXPECT_EQ(wrapped, &g.GetComponentAtIndex(2));
  EXPECT_EQ(kClassIDMonoBehaviour, wrapped->GetCachedClassID());
  world.Keep(wrapped);
  // The hooks outlive the test, so they are cleared for the tests that follow.
  SetGameObjectScriptingHooks(GameObjectScriptingHooks{});
}

}  // namespace
