// Behaviours: becoming and stopping being live with the switch and the game object's activity, the
// serialized switch, and the update managers' walks while the hooks they call add, remove, enable,
// disable and destroy behaviours.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Foundation/Math/TransferFakes.h"
#include "GameObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"

using namespace game_object_tests;

namespace {

// What happened, in order: "A" a hook call of A, "+A" A became live, "-A" A stopped being live.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

enum HookKind { kUpdateHook, kFixedUpdateHook, kLateUpdateHook, kUpdateManagerHook };

BaseBehaviourManager& ManagerOf(HookKind kind) {
  switch (kind) {
    case kUpdateHook: return GetBehaviourManager();
    case kFixedUpdateHook: return GetFixedBehaviourManager();
    case kLateUpdateHook: return GetLateBehaviourManager();
    case kUpdateManagerHook: return GetUpdateManager();
  }
  return GetBehaviourManager();
}

// A script-like behaviour: joins the manager of its hook kind under its key while live, logs, and runs a
// one-shot action the first time its hook is called. Its class ID is a registered behaviour class
// that has no type of its own yet.
class Script : public Behaviour {
 public:
  using Behaviour::Behaviour;
  static constexpr int kStaticClassID = kClassIDNetworkView;
  int GetClassID() const override { return kClassIDNetworkView; }

  void AddToManager() override {
    Log().push_back("+" + name);
    addedFlagSeenByHook = IsAddedToManager();
    ManagerOf(kind).AddBehaviour(node, key);
  }
  void RemoveFromManager() override {
    Log().push_back("-" + name);
    addedFlagSeenByHook = IsAddedToManager();
    ManagerOf(kind).RemoveBehaviour(node);
  }
  void Update() override { Called(kUpdateHook); }
  void FixedUpdate() override { Called(kFixedUpdateHook); }
  void LateUpdate() override { Called(kLateUpdateHook); }

  std::string name;
  HookKind kind = kUpdateHook;
  int32_t key = 0;
  std::function<void()> once;
  bool addedFlagSeenByHook = false;
  BehaviourListNode node{this};

 private:
  void Called(HookKind hook) {
    // The update manager calls Update too.
    const HookKind expected = kind == kUpdateManagerHook ? kUpdateHook : kind;
    Log().push_back(hook == expected ? name : name + "?wrong hook");
    if (once) {
      std::function<void()> action = std::move(once);
      once = nullptr;
      action();
    }
  }
};

class BehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMessageTable();
    CreateBehaviourManagers();
    Log().clear();
  }
  void TearDown() override { DestroyBehaviourManagers(); }

  Script& AddScript(GameObject& gameObject, const char* name, int32_t key = 0, HookKind kind = kUpdateHook,
                    bool enabled = true) {
    Script* script = NewRegisteredObject<Script>();
    world.Keep(script);
    script->name = name;
    script->key = key;
    script->kind = kind;
    if (!enabled) script->SetEnabled(false);
    gameObject.AddComponentInternal(script);
    return *script;
  }

  std::vector<std::string> TakeLog() {
    std::vector<std::string> log = Log();
    Log().clear();
    return log;
  }

  TestWorld world;
};

using Strings = std::vector<std::string>;

// Becoming live

TEST_F(BehaviourTest, LiveExactlyWhenEnabledAndActiveInTheHierarchy) {
  struct Case {
    bool parentActive;
    bool selfActive;
    bool enabled;
    bool live;
  };
  const Case cases[] = {
      {true, true, true, true},    {true, true, false, false},   {true, false, true, false},
      {false, true, true, false},  {false, false, true, false},  {false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "parent " << c.parentActive << " self " << c.selfActive << " enabled "
                                    << c.enabled);
    GameObject& parent = world.Make("parent");
    GameObject& child = world.Make("child", parent.GetTransform());
    parent.SetActive(c.parentActive);
    child.SetActive(c.selfActive);
    Script& script = AddScript(child, "S", 0, kUpdateHook, c.enabled);
    EXPECT_EQ(script.IsAddedToManager(), c.live);
    EXPECT_EQ(script.node.IsInList(), c.live);
    EXPECT_EQ(TakeLog(), c.live ? Strings{"+S"} : Strings{});
  }
}

TEST_F(BehaviourTest, EnablingOnAnInactiveGameObjectWaitsForItsActivation) {
  GameObject& g = world.Make("g");
  Script& script = AddScript(g, "S", 0, kUpdateHook, false);
  script.SetEnabled(true);
  EXPECT_TRUE(script.GetEnabled());
  EXPECT_FALSE(script.IsAddedToManager());
  EXPECT_TRUE(TakeLog().empty());

  g.SetActive(true);
  EXPECT_TRUE(script.IsAddedToManager());
  EXPECT_EQ(TakeLog(), Strings{"+S"});
}

TEST_F(BehaviourTest, ActivityOfTheGameObjectAndItsParentStartsAndEndsTheBehaviour) {
  GameObject& parent = world.Make("parent");
  GameObject& child = world.Make("child", parent.GetTransform());
  parent.SetActive(true);
  child.SetActive(true);
  AddScript(child, "S");
  Script& off = AddScript(child, "Off", 0, kUpdateHook, false);
  TakeLog();

  parent.SetActive(false);
  EXPECT_EQ(TakeLog(), Strings{"-S"});
  parent.SetActive(true);
  EXPECT_EQ(TakeLog(), Strings{"+S"});
  child.SetActive(false);
  EXPECT_EQ(TakeLog(), Strings{"-S"});
  // Deactivating an inactive game object again, and its behaviours, changes nothing.
  child.SetActive(false);
  off.Deactivate(0);
  EXPECT_TRUE(TakeLog().empty());
  child.SetActive(true);
  EXPECT_EQ(TakeLog(), Strings{"+S"});
  EXPECT_FALSE(off.IsAddedToManager());
}

TEST_F(BehaviourTest, SwitchingRunsTheHooksOnlyOnChangeWithTheFlagAlreadyUpdated) {
  GameObject& g = world.Make("g");
  g.SetActive(true);
  Script& script = AddScript(g, "S");
  EXPECT_TRUE(script.addedFlagSeenByHook);
  script.SetEnabled(true);
  EXPECT_EQ(TakeLog(), Strings{"+S"});

  script.SetEnabled(false);
  EXPECT_FALSE(script.addedFlagSeenByHook);
  script.SetEnabled(false);
  EXPECT_EQ(TakeLog(), Strings{"-S"});
  EXPECT_FALSE(script.node.IsInList());

  script.SetEnabled(true);
  EXPECT_EQ(TakeLog(), Strings{"+S"});
  script.Deactivate(0);
  script.Deactivate(0);
  EXPECT_EQ(TakeLog(), Strings{"-S"});
}

TEST_F(BehaviourTest, WithoutAGameObjectABehaviourIsNeverLive) {
  Script& script = world.Keep(NewRegisteredObject<Script>());
  script.name = "S";
  script.AfterLoad(0);
  script.SetEnabled(false);
  script.SetEnabled(true);
  EXPECT_FALSE(script.IsAddedToManager());
  EXPECT_TRUE(TakeLog().empty());
}

// Serialized switch

TEST_F(BehaviourTest, LayoutIsComponentsThenTheSwitchAligned) {
  GameObject& g = world.Make("g");
  Script& script = AddScript(g, "S");
  transfer_fakes::RecordingTransfer recorder;
  recorder.Root(script);
  const Strings expected = {"0 Base NetworkView", "1 m_GameObject PPtr<GameObject>", "2 m_FileID int",
                            "2 m_PathID SInt64", "1 m_Enabled UInt8", "1 align"};
  EXPECT_EQ(recorder.Lines(), expected);
  EXPECT_EQ(recorder.MetaFlagsOf("m_Enabled"), 0x101u);
}

TEST_F(BehaviourTest, StreamedSwitchReadsBackPaddedToFourBytes) {
  GameObject& g = world.Make("g");
  Script& script = AddScript(g, "S", 0, kUpdateHook, false);
  transfer_fakes::ByteWriter writer;
  script.Transfer(writer);
  EXPECT_EQ(writer.bytes.size(), 12u + 4u);

  Script& copy = world.Keep(NewRegisteredObject<Script>());
  transfer_fakes::ByteReader reader(writer.bytes);
  copy.Transfer(reader);
  EXPECT_FALSE(copy.GetEnabled());
  EXPECT_EQ(copy.GetGameObjectPtr(), &g);
}

// Update walks

class BehaviourWalkTest : public BehaviourTest, public ::testing::WithParamInterface<HookKind> {
 protected:
  void Walk() { ManagerOf(GetParam()).Update(); }
  Script& Add(GameObject& g, const char* name, int32_t key, bool enabled = true) {
    return AddScript(g, name, key, GetParam(), enabled);
  }
};

TEST_P(BehaviourWalkTest, KeysAscendAndEqualKeysKeepTheirOrderFromPassToPass) {
  GameObject& g = world.Make("g");
  g.SetActive(true);
  Add(g, "a100", 100);
  Add(g, "b0", 0);
  Add(g, "c-1", -1);
  Add(g, "d0", 0);
  Add(g, "e100", 100);
  TakeLog();
  const Strings expected = {"c-1", "b0", "d0", "a100", "e100"};
  Walk();
  EXPECT_EQ(TakeLog(), expected);
  Walk();
  EXPECT_EQ(TakeLog(), expected);
}

// One pass in which the hooks remove themselves, remove behaviours still to come and already called,
// re-add themselves, add behaviours under a new key and under a key still to come, deactivate another
// game object and destroy a listed behaviour.
TEST_P(BehaviourWalkTest, HooksChangingTheListsDuringThePassGiveTheExactCallSequence) {
  GameObject& g = world.Make("g");
  GameObject& other = world.Make("other");
  g.SetActive(true);
  other.SetActive(true);
  Script& a = Add(g, "A", 0);
  Script& b = Add(g, "B", 0);
  Script& c = Add(g, "C", 0);
  Script& d = Add(g, "D", 0);
  Add(g, "G", 0);
  Script& e = Add(g, "E", 10);
  Add(other, "I", 20);
  Script& f = Add(g, "F", 5, false);
  Script& h = Add(g, "H", 10, false);
  // Listed by hand without a game object, so that destroying it needs no game-object destruction.
  Script* k = &world.Keep(NewRegisteredObject<Script>());
  k->name = "K";
  ManagerOf(GetParam()).AddBehaviour(k->node, 30);
  TakeLog();

  a.once = [&] { a.SetEnabled(false); };
  b.once = [&] {
    c.SetEnabled(false);
    f.SetEnabled(true);
    h.SetEnabled(true);
  };
  d.once = [&] {
    d.SetEnabled(false);
    d.SetEnabled(true);
  };
  e.once = [&] {
    b.SetEnabled(false);
    other.SetActive(false);
    world.Forget(k);
    DestroySingleObject(k);
  };

  Walk();
  EXPECT_EQ(TakeLog(), (Strings{"A", "-A", "B", "-C", "+F", "+H", "D", "-D", "+D", "G", "E", "-B", "-I"}));
  Walk();
  EXPECT_EQ(TakeLog(), (Strings{"G", "D", "F", "E", "H"}));

  // Re-enabled behaviours come back at the end of their key.
  a.SetEnabled(true);
  other.SetActive(true);
  TakeLog();
  Walk();
  EXPECT_EQ(TakeLog(), (Strings{"G", "D", "A", "F", "E", "H", "I"}));
}

// Members leaving between passes leave gaps that a later pass closes up: whoever leaves after that
// (from the moved part or not, from the active or the pending list) is the one taken out, and the
// others keep their order.
TEST_P(BehaviourWalkTest, LeavingAfterTheGapsCloseTakesOutExactlyThatBehaviour) {
  GameObject& g = world.Make("g");
  g.SetActive(true);
  Script& a = Add(g, "A", 0);
  Script& b = Add(g, "B", 0);
  Add(g, "C", 0);
  Script& d = Add(g, "D", 0);
  Script& e = Add(g, "E", 0);
  Add(g, "F", 0);
  Walk();
  b.SetEnabled(false);
  d.SetEnabled(false);
  Script& late = Add(g, "G", 0);
  Add(g, "H", 0);
  late.SetEnabled(false);
  TakeLog();
  Walk();
  EXPECT_EQ(TakeLog(), (Strings{"A", "C", "E", "F", "H"}));
  e.SetEnabled(false);
  a.SetEnabled(false);
  d.SetEnabled(true);
  TakeLog();
  Walk();
  EXPECT_EQ(TakeLog(), (Strings{"C", "F", "H", "D"}));
  Walk();
  EXPECT_EQ(TakeLog(), (Strings{"C", "F", "H", "D"}));
}

TEST_P(BehaviourWalkTest, ABehaviourAddedTwiceIsListedOnceAndRemovingAnUnlistedOneDoesNothing) {
  GameObject& g = world.Make("g");
  g.SetActive(true);
  Script& s = Add(g, "S", 0);
  Add(g, "T", 0);
  BaseBehaviourManager& manager = ManagerOf(GetParam());
  manager.AddBehaviour(s.node, 0);
  manager.AddBehaviour(s.node, 7);
  Script& loose = world.Keep(NewRegisteredObject<Script>());
  manager.RemoveBehaviour(loose.node);
  TakeLog();
  Walk();
  EXPECT_EQ(TakeLog(), (Strings{"T", "S"}));
}

std::string HookKindName(const ::testing::TestParamInfo<HookKind>& info) {
  static const char* const kNames[] = {"Update", "FixedUpdate", "LateUpdate", "UpdateManager"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachManager, BehaviourWalkTest,
                         ::testing::Values(kUpdateHook, kFixedUpdateHook, kLateUpdateHook, kUpdateManagerHook),
                         HookKindName);

TEST_F(BehaviourTest, ManagersWalkOnlyTheirOwnLists) {
  GameObject& g = world.Make("g");
  g.SetActive(true);
  AddScript(g, "U", 0, kUpdateHook);
  AddScript(g, "F", 0, kFixedUpdateHook);
  AddScript(g, "L", 0, kLateUpdateHook);
  TakeLog();
  GetFixedBehaviourManager().Update();
  GetLateBehaviourManager().Update();
  GetBehaviourManager().Update();
  GetUpdateManager().Update();
  EXPECT_EQ(TakeLog(), (Strings{"F", "L", "U"}));
}

TEST_F(BehaviourTest, DestroyingTheManagersUnlistsTheirBehaviours) {
  GameObject& g = world.Make("g");
  g.SetActive(true);
  Script& s = AddScript(g, "S");
  DestroyBehaviourManagers();
  EXPECT_FALSE(s.node.IsInList());
  // The behaviour outlives the managers; destroying it later must not touch them.
  CreateBehaviourManagers();
}

// The audio source is made by the registry like any component and lives as a behaviour; without an audio
// manager its hooks play nothing, so switching it only moves its live state.
TEST_F(BehaviourTest, AnAudioSourceFromTheRegistryFollowsTheSwitchAndTheGameObject) {
  GameObject& g = world.Make("g");
  g.SetActive(true);
  Component* added = AddComponent(g, kClassIDAudioSource, nullptr, nullptr);
  ASSERT_NE(added, nullptr);
  world.Keep(added);
  EXPECT_EQ(added->GetGameObjectPtr(), &g);
  auto* source = dynamic_cast<Behaviour*>(added);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->IsAddedToManager());
  source->SetEnabled(false);
  EXPECT_FALSE(source->IsAddedToManager());
  source->SetEnabled(true);
  EXPECT_TRUE(source->IsAddedToManager());
  g.SetActive(false);
  EXPECT_FALSE(source->IsAddedToManager());
  EXPECT_TRUE(source->GetEnabled());
}

}  // namespace
