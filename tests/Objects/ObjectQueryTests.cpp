// Queries over a small scene built in each test: messages to every active game object, the main
// camera, components among parents and children, script components by script, descriptions and
// hierarchy paths, and the names scripts pass for tags and shader properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "GameObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ManagerContext.h"

using namespace game_object_tests;

namespace {

// A behaviour standing in for an engine class that has no type of its own yet; it joins no manager.
template <int ClassID>
class BehaviourOfClass : public Behaviour {
 public:
  using Behaviour::Behaviour;
  static constexpr int kStaticClassID = ClassID;
  int GetClassID() const override { return ClassID; }
  // Enabling or activating one of these therefore registers it nowhere, and the queries have to
  // find it through its game object.
  void AddToManager() override {}
  void RemoveFromManager() override {}
};

using Camera = BehaviourOfClass<kClassIDCamera>;
using Canvas = BehaviourOfClass<kClassIDCanvas>;
using GUILayer = BehaviourOfClass<kClassIDGUILayer>;

// Managed classes and instances as the bridge would describe them.
struct FakeClass {
  // Null ends the chain. The subclass hook below follows these links upwards, so they must not
  // form a cycle.
  const FakeClass* parent;
  const char* fullName;
};
class ScriptComponent : public BehaviourOfClass<kClassIDMonoBehaviour> {
 public:
  using BehaviourOfClass::BehaviourOfClass;
  // Null stands for a component whose script has no instance. The type name hook dereferences it
  // unchecked, so a test must set it before asking for a description.
  const FakeClass* instanceClass = nullptr;
};
class ScriptAsset : public TestObjectOfClass<kClassIDMonoScript> {
 public:
  using TestObjectOfClass::TestObjectOfClass;
  // Null stands for a script asset that has no class to match.
  const FakeClass* scriptClass = nullptr;
};
struct FakeString {
  const char* text;
};
// Thrown by the two raising hooks, so that control leaves the query as it would with a managed
// exception. The kind tells which hook was called.
struct RaisedException {
  std::string kind;
  std::string message;
};

// The entries are matched to the hooks by position, so their order must follow the struct's. The
// casts are unchecked: assets must be ScriptAsset, components ScriptComponent and strings
// FakeString.
const ObjectQueryScriptingHooks kFakeBridge = {
    [](void* managedString, EngineString& out) { out = static_cast<FakeString*>(managedString)->text; },
    [](const char* message) { throw RaisedException{"null", message}; },
    [](const char* message) { throw RaisedException{"engine", message}; },
    [](Object& asset) -> void* { return const_cast<FakeClass*>(static_cast<ScriptAsset&>(asset).scriptClass); },
    [](Component& component) -> void* {
      return const_cast<FakeClass*>(static_cast<ScriptComponent&>(component).instanceClass);
    },
    [](void* managedClass, void* baseClass) {
      // The walk starts at the class itself, so a class counts as its own subclass. For
      // Game.Keeper against Game.Player the first step fails and the second, its parent, matches;
      // the other way round the chain ends at null.
      for (const FakeClass* c = static_cast<FakeClass*>(managedClass); c != nullptr; c = c->parent)
        if (c == baseClass) return true;
      return false;
    },
    [](Object& component, EngineString& out) {
      out = static_cast<ScriptComponent&>(component).instanceClass->fullName;
    },
};

class ObjectQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildMessageTable(); }
  // The hooks are global, so they are emptied after each test; otherwise a test that expects no
  // bridge would find the one an earlier test installed.
  void TearDown() override { SetObjectQueryScriptingHooks({}); }

  // Hands the new component to the test world for cleanup and then attaches it. Components keep
  // the order of these calls, after the transform, which is what the "first match" tests rely on.
  template <class T>
  T& Add(GameObject& gameObject) {
    T& component = world.Keep(NewRegisteredObject<T>());
    gameObject.AddComponentInternal(&component);
    return component;
  }
  // Activates the object itself, which is not enough to make it active in the hierarchy: a child
  // made this way under an inactive parent is still skipped by the queries.
  GameObject& MakeActive(const char* name, GameObject* parent = nullptr, bool withListener = false) {
    GameObject& g = world.Make(name, parent != nullptr ? parent->GetTransform() : nullptr, withListener);
    g.SetActive(true);
    return g;
  }

  TestWorld world;
};

// Gives entries such as "root:Camera", the name being that of the game object the component sits
// on. One comparison thus checks the object, the class and the order.
std::vector<std::string> Names(const dynamic_array<Component*>& components) {
  std::vector<std::string> names;
  for (Component* c : components) names.push_back(std::string(c->GetName()) + ":" + c->GetClassName());
  return names;
}

// Messages to every active game object

// Each of two game objects destroys the other when it receives the message, and makes a new game
// object; whichever is reached first, the walk must not reach the destroyed one or the new ones.
GameObject* gPartner[2] = {nullptr, nullptr};
// Message handlers are plain function pointers and cannot capture anything, so the test hands its
// world to the handler through this global.
TestWorld* gWorld = nullptr;
std::vector<int32_t> gMade;

void DestroyPartnerAndMakeOne(Object* receiver, int32_t messageIndex, MessageData* data) {
  RecordMessage(receiver, messageIndex, data);
  GameObject& self = static_cast<Component*>(receiver)->GetGameObject();
  // A reference to the array slot, not a copy of the pointer, so that setting it to null below
  // marks the partner as gone. With self in slot 0 it refers to slot 1, and otherwise to slot 0.
  GameObject*& partner = gPartner[0] == &self ? gPartner[1] : gPartner[0];
  if (partner != nullptr) {
    // The components first, the way the test world destroys, so no component outlives its game object.
    for (int i = partner->GetComponentCount() - 1; i >= 0; --i) {
      // Counting down from the last index means that a component leaving the list does not shift
      // those still to be visited.
      Component* component = &partner->GetComponentAtIndex(i);
      // The world must let go of the component before it is destroyed here, or it would destroy it
      // a second time during cleanup.
      gWorld->Forget(component);
      DestroySingleObject(component);
    }
    gWorld->Forget(partner);
    DestroySingleObject(partner);
    partner = nullptr;
  }
  GameObject& made = gWorld->Make("made", nullptr, true);
  made.SetActive(true);
  // Index 0 is the transform and index 1 the listener. The ID is kept because messages are looked
  // up by receiver ID.
  gMade.push_back(made.GetComponentAtIndex(1).GetInstanceID());
}

TEST_F(ObjectQueryTest, MessagesReachEveryActiveGameObjectAndSurviveReceiversThatDestroyAndCreate) {
  // Builds the message table again, this time with the destroying handler registered for GUILayer,
  // which the fixture's plain table lacks.
  BuildMessageTable([] {
    GameObject::RegisterMessageHandler(kClassIDGUILayer, Messages::kOnLayersChanged, &DestroyPartnerAndMakeOne, 0);
  });
  gWorld = &world;
  gMade.clear();
  GameObject& root = MakeActive("root", nullptr, true);
  GameObject& inactive = world.Make("inactive", nullptr, true);
  GameObject& underInactive = MakeActive("underInactive", &inactive, true);
  GameObject& first = MakeActive("first");
  GameObject& second = MakeActive("second");
  gPartner[0] = &first;
  gPartner[1] = &second;
  // IDs are noted now because one of the two components will no longer exist when the results are
  // checked.
  const int32_t firstID = Add<GUILayer>(first).GetInstanceID();
  const int32_t secondID = Add<GUILayer>(second).GetInstanceID();
  // Building the scene may already have sent messages, so the record is emptied to make the counts
  // below cover the one send.
  ReceivedMessages().clear();

  MessageData empty;
  SendMessageToAllActiveGameObjects(Messages::kOnLayersChanged, empty);

  EXPECT_EQ(MessagesOf(root.GetComponentAtIndex(1).GetInstanceID()).size(), 1u);
  EXPECT_TRUE(MessagesOf(inactive.GetComponentAtIndex(1).GetInstanceID()).empty());
  EXPECT_TRUE(MessagesOf(underInactive.GetComponentAtIndex(1).GetInstanceID()).empty());
  // Whichever partner is reached first receives the message and destroys the other, giving 1 + 0
  // or 0 + 1. A sum of 2 would mean that the walk had reached a destroyed object.
  EXPECT_EQ(MessagesOf(firstID).size() + MessagesOf(secondID).size(), 1u);
  ASSERT_EQ(gMade.size(), 1u);
  EXPECT_TRUE(MessagesOf(gMade[0]).empty());
  gWorld = nullptr;
}

// The main camera

TEST_F(ObjectQueryTest, MainCameraIsTheFirstEnabledCameraOfAnActiveMainCameraTaggedObject) {
  EXPECT_EQ(FindMainCamera(), nullptr);

  // Tag 5 is MainCamera and tag 6 is Player. These four objects each miss one condition: being
  // active, having an enabled camera, having a camera at all, or carrying the right tag.
  GameObject& inactiveTagged = world.Make("inactiveTagged");
  Add<Camera>(inactiveTagged);
  inactiveTagged.SetTag(5);
  GameObject& disabledCamera = MakeActive("disabledCamera");
  Add<Camera>(disabledCamera).SetEnabled(false);
  disabledCamera.SetTag(5);
  GameObject& noCamera = MakeActive("noCamera");
  noCamera.SetTag(5);
  GameObject& otherTag = MakeActive("otherTag");
  Add<Camera>(otherTag);
  otherTag.SetTag(6);
  EXPECT_EQ(FindMainCamera(), nullptr);

  GameObject& main = MakeActive("main");
  Camera& camera = Add<Camera>(main);
  main.SetTag(5);
  // Meets every condition as well, so the result depends on order: the earlier object has to win.
  GameObject& later = MakeActive("later");
  Add<Camera>(later);
  later.SetTag(5);
  EXPECT_EQ(FindMainCamera(), &camera);

  dynamic_array<GameObject*> tagged;
  // The tag query ignores cameras, so the disabled and the missing camera do not matter here. The
  // inactive object is still left out.
  FindGameObjectsWithTag(5, tagged);
  EXPECT_EQ(std::vector<GameObject*>(tagged.begin(), tagged.end()),
            (std::vector<GameObject*>{&disabledCamera, &noCamera, &main, &later}));
}

// Parents and children

TEST_F(ObjectQueryTest, ComponentsInParentsMatchTheExactClassOnly) {
  GameObject& body = MakeActive("Body");
  Canvas& canvas = Add<Canvas>(body);
  GameObject& arm = MakeActive("Arm", &body);
  GameObject& hand = MakeActive("Hand", &arm);

  EXPECT_EQ(FindComponentInParents(hand, kClassIDCanvas), &canvas);
  // The search begins at the object itself, before any parent.
  EXPECT_EQ(FindComponentInParents(body, kClassIDCanvas), &canvas);
  // A Canvas is a Behaviour, but the base class finds nothing, unlike in the search through
  // children, which accepts derived classes.
  EXPECT_EQ(FindComponentInParents(hand, kClassIDBehaviour), nullptr);
  EXPECT_EQ(FindComponentInParents(hand, kClassIDCamera), nullptr);
  // An arm with its own canvas is nearer than the body's.
  Canvas& armCanvas = Add<Canvas>(arm);
  EXPECT_EQ(FindComponentInParents(hand, kClassIDCanvas), &armCanvas);
}

TEST_F(ObjectQueryTest, ComponentsInChildrenComeInPreOrderAndSkipInactiveObjectsUnlessAsked) {
  GameObject& root = MakeActive("root");
  Add<Camera>(root);
  GameObject& off = world.Make("off", root.GetTransform());
  Add<Canvas>(off);
  // Active itself but below an inactive parent, so it must disappear together with that parent
  // when inactive objects are excluded.
  GameObject& underOff = MakeActive("underOff", &off);
  Add<Camera>(underOff);
  GameObject& on = MakeActive("on", &root);
  Add<Canvas>(on);

  struct Case {
    bool includeInactive;
    int classID;
    std::vector<std::string> expected;
  };
  // Asking for Component also returns the transforms, each ahead of the other components on its
  // object. A whole branch is finished before the next sibling: underOff comes before on.
  const Case cases[] = {
      {true, kClassIDBehaviour, {"root:Camera", "off:Canvas", "underOff:Camera", "on:Canvas"}},
      {false, kClassIDBehaviour, {"root:Camera", "on:Canvas"}},
      {false, kClassIDCamera, {"root:Camera"}},
      {true, kClassIDComponent,
       {"root:Transform", "root:Camera", "off:Transform", "off:Canvas", "underOff:Transform", "underOff:Camera",
        "on:Transform", "on:Canvas"}},
      {true, kClassIDLight, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "includeInactive " << c.includeInactive << " class " << c.classID);
    dynamic_array<Component*> found;
    GetComponentsInChildren(root, c.includeInactive, c.classID, found);
    EXPECT_EQ(Names(found), c.expected);
  }
  // Appends.
  dynamic_array<Component*> found;
  GetComponentsInChildren(on, false, kClassIDCanvas, found);
  GetComponentsInChildren(on, false, kClassIDCanvas, found);
  // The second call neither clears the array nor drops duplicates, so the same canvas is listed
  // twice.
  EXPECT_EQ(found.size(), 2u);
}

// Script components by script

TEST_F(ObjectQueryTest, ScriptComponentsAreFoundByTheirScriptsClassOrABaseOfIt) {
  SetObjectQueryScriptingHooks(kFakeBridge);
  const FakeClass base{nullptr, "Game.Player"};
  const FakeClass keeper{&base, "Game.Keeper"};
  const FakeClass other{nullptr, "Other"};
  GameObject& g = MakeActive("g");
  Camera& camera = Add<Camera>(g);
  // Comes first among the script components, so the search has to step over a missing instance to
  // reach a match.
  ScriptComponent& noInstance = Add<ScriptComponent>(g);
  ScriptComponent& otherScript = Add<ScriptComponent>(g);
  otherScript.instanceClass = &other;
  // Added before the component of the base class, so a search for Game.Player must return this
  // derived one: component order decides, not the closeness of the match.
  ScriptComponent& keeperScript = Add<ScriptComponent>(g);
  keeperScript.instanceClass = &keeper;
  ScriptComponent& baseScript = Add<ScriptComponent>(g);
  baseScript.instanceClass = &base;
  (void)noInstance;

  auto asset = [&](const FakeClass* klass) {
    ScriptAsset& a = world.Keep(NewRegisteredObject<ScriptAsset>());
    a.scriptClass = klass;
    return &a;
  };
  struct Case {
    const char* what;
    int classID;
    Object* script;
    Component* expected;
  };
  // The script matters for MonoBehaviour, where a null script or one without a class finds nothing
  // even though script components exist. The engine class rows pass no script and match by class
  // ID alone.
  const Case cases[] = {
      {"a base class finds the first derived", kClassIDMonoBehaviour, asset(&base), &keeperScript},
      {"the derived class", kClassIDMonoBehaviour, asset(&keeper), &keeperScript},
      {"a script with no class", kClassIDMonoBehaviour, asset(nullptr), nullptr},
      {"no script", kClassIDMonoBehaviour, nullptr, nullptr},
      {"an engine class matches derived classes", kClassIDBehaviour, nullptr, &camera},
      {"an engine class that is absent", kClassIDCanvas, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindComponentOfClassOrScript(g, c.classID, c.script), c.expected);
  }
}

// Descriptions and paths

TEST_F(ObjectQueryTest, DescriptionsNameTheObjectAndItsType) {
  SetObjectQueryScriptingHooks(kFakeBridge);
  const FakeClass kicker{nullptr, "Game.Kicker"};
  GameObject& ball = MakeActive("Ball");
  ScriptComponent& script = Add<ScriptComponent>(ball);
  script.instanceClass = &kicker;
  // A null object gives the text "null" and not an empty string.
  EXPECT_EQ(GetObjectDescription(nullptr).view(), "null");
  EXPECT_EQ(GetObjectDescription(&ball).view(), "Ball (OrvexEngine.GameObject)");
  EXPECT_EQ(GetObjectDescription(ball.GetTransform()).view(), "Ball (OrvexEngine.Transform)");
  // For a script component the type comes from the bridge as the full managed name, without the
  // engine prefix the built-in types get.
  EXPECT_EQ(GetObjectDescription(&script).view(), "Ball (Game.Kicker)");
}

TEST_F(ObjectQueryTest, HierarchyPathsReadFromTheRootDown) {
  GameObject& body = MakeActive("Body");
  GameObject& arm = MakeActive("Arm", &body);
  GameObject& hand = MakeActive("Hand", &arm);
  Canvas& onHand = Add<Canvas>(hand);
  // Neither this material nor the loose canvas belongs to a game object, so there is no hierarchy
  // to read and the path is empty.
  Object& material = world.Keep(NewRegisteredObject<TestObjectOfClass<kClassIDMaterial>>());
  Canvas& loose = world.Keep(NewRegisteredObject<Canvas>());

  struct Case {
    Object* object;
    const char* path;
  };
  const Case cases[] = {
      {&hand, "Body/Arm/Hand"}, {&onHand, "Body/Arm/Hand"}, {arm.GetTransform(), "Body/Arm"},
      {&body, "Body"},          {&material, ""},            {&loose, ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetHierarchyPath(c.object).view(), c.path);
  }
  EXPECT_EQ(GetHierarchyPathDescription(&hand).view(), "Scene hierarchy path \"Body/Arm/Hand\"");
  // Without a path the whole description is empty, instead of the fixed wording around empty
  // quotes.
  EXPECT_EQ(GetHierarchyPathDescription(&material).view(), "");
}

// Names from scripts

class ScriptNameTest : public ObjectQueryTest {
 protected:
  void SetUp() override {
    ObjectQueryTest::SetUp();
    // The cast relies on the class ID passed here, since the factory returns a plain Object
    // pointer.
    tags = static_cast<TagManager*>(ProduceObject(kClassIDTagManager, 0, kMemBaseObject, CreationMode::Register));
    tags->Reset();
    SetManagerInContext(kManagerSlotTagManager, tags);
  }
  void TearDown() override {
    // The slot is emptied before the manager is destroyed, so the table does not point at a dead
    // object. The base fixture's cleanup runs last, the reverse of SetUp.
    SetManagerInContext(kManagerSlotTagManager, nullptr);
    DestroySingleObject(tags);
    SetShaderPropertyNameHooks({});
    ObjectQueryTest::TearDown();
  }
  TagManager* tags = nullptr;
};

TEST_F(ScriptNameTest, TagNamesGiveTheirNumbersAndBadNamesRaiseIntoTheScript) {
  SetObjectQueryScriptingHooks(kFakeBridge);
  FakeString player{"Player"};
  FakeString mainCamera{"MainCamera"};
  FakeString goalie{"Goalie"};
  EXPECT_EQ(ScriptingStringToTag(&player), 6);
  EXPECT_EQ(ScriptingStringToTag(&mainCamera), 5);

  struct Case {
    void* name;
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "null", "Tag: tag name is null."},
      {&goalie, "engine", "Tag: Goalie is not defined."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ScriptingStringToTag(c.name);
      // Reached if the call returns normally. The fake bridge throws, so returning means that no
      // error was raised into the script.
      ADD_FAILURE() << "returned";
    } catch (const RaisedException& raised) {
      EXPECT_EQ(raised.kind, c.kind);
      EXPECT_EQ(raised.message, c.message);
    }
  }
}

TEST_F(ScriptNameTest, WithoutTheBridgeATagErrorIsReportedAndGivesMinusOne) {
  // Must exist before the call, since the message it looks for is logged during it.
  LogCapture log;
  EXPECT_EQ(ScriptingStringToTag(nullptr), -1);
  EXPECT_TRUE(log.Contains("Tag: tag name is null."));
}

TEST_F(ScriptNameTest, PropertyNamesGoThroughTheShaderSystemsTable) {
  SetObjectQueryScriptingHooks(kFakeBridge);
  FakeString name{"_MainTex"};
  // With no shader hook installed, even a good name gives -1.
  EXPECT_EQ(ScriptingStringToPropertyID(&name), -1);
  // Returns 42 for the exact text and 7 for anything else, so the 42 below proves that the managed
  // string arrived intact.
  SetShaderPropertyNameHooks({[](const char* text) { return std::string(text) == "_MainTex" ? 42 : 7; }});
  EXPECT_EQ(ScriptingStringToPropertyID(&name), 42);
  // The hook would have answered 7 for other text, so -1 shows that a null name does not get its
  // number from the table.
  EXPECT_EQ(ScriptingStringToPropertyID(nullptr), -1);
}

}  // namespace
