// State machine behaviour messages delivered to script components: the method table's behaviour entries
// and their parameter checks, each message reaching its method with the caller's arguments (and the
// controller for the longer lists), an ID outside the table, a throwing behaviour, and the behaviours of
// one controller played by two animators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/BehaviourSenderStandIn.h"
#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourScripting.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

// The four values differ from one another, so an argument passed in the wrong place changes the
// recorded text. They are repeated as literals in the expected strings, such as " 77 9 2", and
// have to be changed there too.
constexpr int32_t kStatePath = 77;
constexpr int32_t kStateTag = 9;
constexpr int32_t kLayer = 2;
constexpr uint32_t kStateMachine = 5;

// An animator and a controller (plain game objects: the relay passes their wrappers), behaviours on a
// holder, and a relay over a sender that lists them.
struct BehaviourScene {
  // Members are initialised in the order they are declared. The world has to come first because
  // the three objects are made from it, and the sender has to precede the relay that takes its
  // address.
  ScriptWorld world;
  GameObject& animator = world.Object("Animator");
  GameObject& controller = world.Object("Controller");
  GameObject& holder = world.Object("Holder");
  kinemo_test::BehaviourSenderStandIn sender;
  kinemo::BehaviourMessageRelay relay{&sender};

  BehaviourScene() {
    // The relay holds the owner both as a pointer and as an instance ID, so the two are set from
    // the same object.
    relay.owner = &animator;
    relay.ownerInstanceID = animator.GetInstanceID();
    relay.controllerHandle = &controller;
    // Only the object list is emptied here. Tests that compare g_ScriptCalls clear it themselves,
    // after the holder has been activated.
    g_BehaviourObjects.clear();
  }
  // The behaviours share one holder, so a single Activate on it covers whatever was added before.
  MonoBehaviour& Add(const char* className) { return world.Attach(holder, world.Script("Bridge.Scripts", className)); }
  void* AnimatorWrapper() { return GetScriptingWrapperForObject(&animator); }
  void* ControllerWrapper() { return GetScriptingWrapperForObject(&controller); }

  // The flag picks between the two kinds of message, which take different arguments: a state
  // machine's ID, or a state info. Returns what the relay returns, which the tests read as whether
  // some behaviour completed the call.
  bool Send(uint32_t messageID, bool stateMessage) {
    if (!stateMessage)
      return kinemo::SendStateMachineMessage(relay, GetScriptBehaviourAccess(), kStateMachine, kLayer, messageID);
    // Fields other than the path and the tag stay zero; these two are the ones RecordState writes
    // out.
    kinemo::AnimatorStateInfo info{};
    info.m_FullPath = kStatePath;
    info.m_Tag = kStateTag;
    return kinemo::SendStateMessage(relay, GetScriptBehaviourAccess(), info, kLayer, messageID);
  }
};

// Counts entries, not occurrences: each comparison adds 0 or 1, so an entry holding the text twice
// still counts once.
int EntriesWith(const LogCapture& capture, const std::string& text) {
  int n = 0;
  for (const LogCapture::Entry& entry : capture.Entries()) n += entry.text.find(text) != std::string::npos;
  return n;
}

TEST(StateMachineBehaviourTest, TheBehaviourEntriesHoldTheSevenMethodsAndRefuseMisfittingParameters) {
  // The capture is made before the scene so that it is already listening when the scripts are
  // attached and their parameter checks report.
  LogCapture capture;
  BehaviourScene scene;
  MonoBehaviour& all = scene.Add("StateAll");
  MonoBehaviour& misshapen = scene.Add("StateMisshapen");
  ASSERT_NE(nullptr, all.GetScriptCache());
  // The order matters: names[i] belongs to table entry kScriptMethodFirstStateMachine + i, so
  // OnStateMachineEnter, at index 5, is the sixth behaviour entry.
  const char* names[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                         "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"};
  for (int i = 0; i < 7; ++i) {
    ScriptingMethodPtr method = all.GetScriptCache()->GetMethod(kScriptMethodFirstStateMachine + i);
    ASSERT_NE(nullptr, method) << names[i];
    EXPECT_STREQ(names[i], ScriptingMethodGetName(method));
  }
  // A behaviour of the engine's base class holds only what it overrides.
  MonoBehaviour& derived = scene.Add("StateDerived");
  // A missing cache would be dereferenced on the next line, so this has to be an assertion that
  // ends the test.
  ASSERT_NE(nullptr, derived.GetScriptCache());
  ASSERT_NE(nullptr, derived.GetScriptCache()->GetMethod(kScriptMethodFirstStateMachine));
  EXPECT_STREQ("OnStateEnter", ScriptingMethodGetName(derived.GetScriptCache()->GetMethod(kScriptMethodFirstStateMachine)));
  // Starts at 1 because entry 0, OnStateEnter, is the one method StateDerived has.
  for (int i = 1; i < 7; ++i) EXPECT_EQ(nullptr, derived.GetScriptCache()->GetMethod(kScriptMethodFirstStateMachine + i)) << names[i];
  EXPECT_EQ(nullptr, misshapen.GetScriptCache()->GetMethod(kScriptMethodFirstStateMachine));
  // Offset 5 is OnStateMachineEnter, the second method with a misfitting parameter. A refused
  // method leaves its entry null, just like a method the class does not have.
  EXPECT_EQ(nullptr, misshapen.GetScriptCache()->GetMethod(kScriptMethodFirstStateMachine + 5));
  // The count has to be exactly 1: a refusal that was never reported and one reported twice both
  // fail.
  EXPECT_EQ(1, EntriesWith(capture, "Script error(StateMisshapen): OnStateEnter.\nThe function parameters have to be of "
                                   "type: Animator and AnimatorStateInfo and Int32.\nThe function will be ignored."))
      << capture.All();
  EXPECT_EQ(1, EntriesWith(capture, "Script error(StateMisshapen): OnStateMachineEnter.\nThe function parameters have "
                                   "to be of type: Animator and Int32.\nThe function will be ignored."))
      << capture.All();
}

TEST(StateMachineBehaviourTest, EachMessageReachesItsMethodWithTheCallersArgumentsAndTheControllerForTheLongerLists) {
  struct Case {
    uint32_t id;
    bool stateMessage;
    std::vector<std::string> calls;
  };
  // The path, tag and layer as RecordState prints them, from kStatePath, kStateTag and kLayer.
  const std::string state = " 77 9 2";
  // The IDs are single bits in the order of the method table: entry i has ID 1 << i, so
  // OnStateMachineEnter at index 5 is 32. StateWithController appears in two cases because it has
  // just those two methods.
  const Case cases[] = {
      {1, true, {"StateAll.OnStateEnter" + state, "StateWithController.OnStateEnter" + state}},
      {2, true, {"StateAll.OnStateExit" + state}},
      {4, true, {"StateAll.OnStateUpdate" + state}},
      {8, true, {"StateAll.OnStateMove" + state}},
      {16, true, {"StateAll.OnStateIK" + state}},
      {32, false, {"StateAll.OnStateMachineEnter 5", "StateWithController.OnStateMachineEnter 5"}},
      {64, false, {"StateAll.OnStateMachineExit 5"}},
  };
  BehaviourScene scene;
  // StateMisshapen sits between the other two on purpose. Its refused methods have to be passed
  // over without keeping the message from StateWithController behind it.
  const std::vector<int32_t> listed = {scene.Add("StateAll").GetInstanceID(), scene.Add("StateMisshapen").GetInstanceID(),
                                       scene.Add("StateWithController").GetInstanceID()};
  // State messages are looked up by state path and layer, and state machine messages by machine ID
  // and layer, so the same behaviours are listed under both keys.
  scene.sender.List({static_cast<uint32_t>(kStatePath), kLayer}, listed);
  scene.sender.List({kStateMachine, kLayer}, listed);
  scene.holder.Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    g_ScriptCalls.clear();
    g_BehaviourObjects.clear();
    EXPECT_TRUE(scene.Send(c.id, c.stateMessage));
    EXPECT_EQ(c.calls, g_ScriptCalls);
    // The animator to every call; the controller after it to the ones that take it.
    std::vector<void*> objects = {scene.AnimatorWrapper()};
    // Two calls mean that StateWithController was reached as well. The expected objects are then
    // animator, animator, controller: one for StateAll and two for the longer list.
    if (c.calls.size() == 2) objects.insert(objects.end(), {scene.AnimatorWrapper(), scene.ControllerWrapper()});
    EXPECT_EQ(objects, g_BehaviourObjects);
  }
  // A layer the state is not listed on reaches nobody.
  g_ScriptCalls.clear();
  // Layer 3 has no list under this state machine, so the relay finds no behaviour to call and
  // reports false.
  EXPECT_FALSE(kinemo::SendStateMachineMessage(scene.relay, GetScriptBehaviourAccess(), kStateMachine, kLayer + 1, 32));
  EXPECT_TRUE(g_ScriptCalls.empty());
}

TEST(StateMachineBehaviourTest, AnIDOutsideTheTableIsWarnedOncePerResolvedEnabledBehaviourAndCallsNone) {
  BehaviourScene scene;
  MonoBehaviour& disabled = scene.Add("StateAll");
  // A disabled behaviour is skipped before the ID is looked at, so it must not add a warning.
  disabled.SetEnabled(false);
  // Four IDs are listed: an enabled StateAll, the disabled one, one that belongs to no object, and
  // an enabled StateWithController. The first and the last remain, hence the two warnings expected
  // below.
  scene.sender.List({static_cast<uint32_t>(kStatePath), kLayer},
                    {scene.Add("StateAll").GetInstanceID(), disabled.GetInstanceID(), 987654321,
                     scene.Add("StateWithController").GetInstanceID()});
  scene.holder.Activate();
  g_ScriptCalls.clear();
  // Made after activation, so that the entries counted come from the Send below and not from the
  // scene's setup.
  LogCapture capture;
  // 3 combines the bits of OnStateEnter and OnStateExit, but an ID is matched as a whole and not
  // as a mask, so neither method is called.
  EXPECT_FALSE(scene.Send(3, true));
  EXPECT_TRUE(g_ScriptCalls.empty());
  EXPECT_EQ(2, EntriesWith(capture, "Unknow Message ID: 3")) << capture.All();
  EXPECT_EQ(kConsoleLevelWarning, capture.LevelOf("Unknow Message ID: 3"));
}

TEST(StateMachineBehaviourTest, AThrowingBehaviourIsLoggedWithItsInstanceAndTheNextStillReceivesTheMessage) {
  BehaviourScene scene;
  MonoBehaviour& throwing = scene.Add("StateThrowing");
  MonoBehaviour& after = scene.Add("StateAll");
  scene.sender.List({static_cast<uint32_t>(kStatePath), kLayer}, {throwing.GetInstanceID(), after.GetInstanceID()});
  // The layer above lists the throwing behaviour alone, so that the last part of the test has no
  // other behaviour to make the result true.
  scene.sender.List({static_cast<uint32_t>(kStatePath), kLayer + 1}, {throwing.GetInstanceID()});
  scene.holder.Activate();
  g_ScriptCalls.clear();
  ExceptionLog exceptions;
  // True because StateAll finished its call; the exception before it neither stops the loop nor
  // spoils the result.
  EXPECT_TRUE(scene.Send(1, true));
  EXPECT_EQ((std::vector<std::string>{"StateThrowing.OnStateEnter 77 9 2", "StateAll.OnStateEnter 77 9 2"}), g_ScriptCalls);
  ASSERT_EQ(1u, exceptions.Entries().size());
  EXPECT_NE(std::string::npos, exceptions.Entries()[0].message.find("enter failed"));
  // The log entry points to the component that threw, not to the animator or the holder.
  EXPECT_EQ(throwing.GetInstanceID(), exceptions.Entries()[0].contextInstanceID);
  // Only a call that ran to its end counts as delivered.
  kinemo::AnimatorStateInfo info{};
  info.m_FullPath = kStatePath;
  // The same message to layer 3 reaches only the throwing behaviour, so nothing was completed and
  // the result is false.
  EXPECT_FALSE(kinemo::SendStateMessage(scene.relay, GetScriptBehaviourAccess(), info, kLayer + 1, 1));
  // The log was not emptied in between, so the count covers both sends: one exception from each.
  EXPECT_EQ(2u, exceptions.Entries().size());
}

// A controller of one layer whose one state lists the behaviours it is given, in that order.
class OneStateController final : public RuntimeAnimatorController {
 public:
  // Builds the smallest constant the test needs: one layer, one state machine and one state with
  // path 77, plus a default value array. The blocks come from the controller's own allocator, so
  // they last as long as the controller and are not freed one by one.
  OneStateController(MemLabel label, CreationMode mode) : RuntimeAnimatorController(label, mode) {
    constant = kinemo::NewDefault<kinemo::ControllerConstant>(constants);
    constant->m_LayerCount = constant->m_StateMachineCount = 1;
    constant->m_LayerArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::LayerConstant>>(constants, 1));
    constant->m_LayerArray[0].Set(kinemo::NewDefault<kinemo::LayerConstant>(constants));
    constant->m_StateMachineArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::StateMachineConstant>>(constants, 1));
    auto* machine = kinemo::NewDefault<kinemo::StateMachineConstant>(constants);
    machine->m_MotionSetCount = machine->m_StateConstantCount = 1;
    machine->m_StateConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::StateConstant>>(constants, 1));
    auto* state = kinemo::NewDefault<kinemo::StateConstant>(constants);
    state->m_FullPathID = kStatePath;
    // Fills slot 0 of the machine's state array, which matches the state count of 1 set above.
    machine->m_StateConstantArray[0].Set(state);
    constant->m_StateMachineArray[0].Set(machine);
    constant->m_Values.Set(kinemo::NewDefault<kinemo::ValueArrayConstant>(constants));
  }
  // Records the behaviours and the range that belongs to the state. The range starts at index 0,
  // so this is meant to be called once per controller. With {shared, own} the indices are 0 and 1
  // and the range is {0, 2}.
  void List(const std::vector<MonoBehaviour*>& listed) {
    for (MonoBehaviour* behaviour : listed) {
      // Taken before the behaviour is added, so the size is the index the behaviour is about to
      // get.
      description.m_StateMachineBehaviourIndices.push_back(static_cast<uint32_t>(behaviours.size()));
      behaviours.push_back(PPtr<MonoBehaviour>(behaviour->GetInstanceID()));
    }
    // The key is the state's path with layer 0, the one layer of this controller. The value is
    // where the state's run of indices starts and how long it is.
    description.m_StateMachineBehaviourRanges.push_back(
        {{static_cast<uint32_t>(kStatePath), 0}, {0, static_cast<uint32_t>(listed.size())}});
  }
  kinemo::ControllerConstant* GetControllerConstant() const override { return constant; }
  // The state plays no clip, so there is no animation set to return.
  kinemo::AnimationSet* GetAnimationSet() const override { return nullptr; }
  const ClipReferences& GetClipList() const override { return clips; }
  EngineString NameOfHash(uint32_t) const override { return EngineString(""); }
  const BehaviourReferences& GetBehaviourList() const override { return behaviours; }
  const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override {
    return description;
  }
  dynamic_array<int32_t> CopyClipList() const override { return dynamic_array<int32_t>(kMemTempAlloc); }

 private:
  // Declared before the pointer that refers into it; the constructor body allocates from it.
  kinemo::memory::ChainedAllocator constants;
  kinemo::ControllerConstant* constant = nullptr;
  ClipReferences clips{kMemDynamicArray};
  BehaviourReferences behaviours{kMemDynamicArray};
  kinemo::StateMachineBehaviourVectorDescription description;
};

// A behaviour object of the script, as a controller asset holds one: no game object.
MonoBehaviour& BehaviourAsset(ScriptWorld& world, const char* className) {
  // Registered, so it can be found by its instance ID, but owned by nobody: the caller has to
  // destroy it, as the test does at its end.
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  behaviour->SetScript(PPtr<MonoScript>(&world.Script("Bridge.Scripts", className)));
  return *behaviour;
}

// Looks the object up by ID instead of keeping a pointer, so a destroyed behaviour gives null
// rather than a dangling address. An object of another type gives null as well.
MonoBehaviour* Live(int32_t instanceID) { return dynamic_cast<MonoBehaviour*>(PPtr<Object>(instanceID).Resolve()); }

TEST(StateMachineBehaviourTest, TwoAnimatorsOnOneControllerShareTheSharedClassesInstanceAndEachGetAnInstanceOfTheOthers) {
  ScriptWorld world;
  GameObject& first = world.Object("First");
  GameObject& second = world.Object("Second");
  MonoBehaviour& shared = BehaviourAsset(world, "StateShared");
  MonoBehaviour& own = BehaviourAsset(world, "StateOwn");
  ASSERT_NE(nullptr, shared.GetInstance());
  ASSERT_NE(nullptr, own.GetInstance());
  // These two assertions check the premise of the test: without one shared and one unshared class,
  // the ID comparisons below would mean nothing.
  ASSERT_TRUE(shared.GetScriptCache()->IsSharedBetweenAnimators());
  ASSERT_FALSE(own.GetScriptCache()->IsSharedBetweenAnimators());
  // Made and destroyed as the registry's objects are: a destroyed object leaves no entry behind.
  auto* controller = NewRegisteredObject<OneStateController>(kMemAnimation);
  controller->List({&shared, &own});
  AnimatorControllerPlayable* playables[2] = {NewPlayable<AnimatorControllerPlayable>(),
                                              NewPlayable<AnimatorControllerPlayable>()};
  GameObject* owners[2] = {&first, &second};
  std::vector<int32_t> ids[2];
  for (int a = 0; a < 2; ++a) {
    // The controller is set before the behaviours are started, since the list of behaviours comes
    // from it.
    playables[a]->SetController(controller);
    playables[a]->StartBehaviours(owners[a]);
    uint32_t count = 0;
    const int32_t* listed = playables[a]->GetBehaviours(count);
    // The IDs are copied out because they are looked up again after ReleaseBehaviours, when the
    // playable's own list can no longer be relied on.
    ids[a].assign(listed, listed + count);
    ASSERT_EQ(2u, ids[a].size());
  }
  // The shared class's one object serves both; the other class has a copy per animator, neither the asset.
  EXPECT_EQ(shared.GetInstanceID(), ids[0][0]);
  EXPECT_EQ(shared.GetInstanceID(), ids[1][0]);
  // Index 1 is StateOwn, the second behaviour given to List. The order of the controller's list is
  // kept for each animator.
  EXPECT_NE(own.GetInstanceID(), ids[0][1]);
  EXPECT_NE(own.GetInstanceID(), ids[1][1]);
  EXPECT_NE(ids[0][1], ids[1][1]);
  MonoBehaviour* copies[2] = {Live(ids[0][1]), Live(ids[1][1])};
  for (MonoBehaviour* copy : copies) {
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(nullptr, copy->GetInstance());
    // The copies are separate managed instances but use the asset's script cache, so the method
    // table exists once for the class.
    EXPECT_EQ(own.GetScriptCache(), copy->GetScriptCache());
  }
  EXPECT_NE(copies[0]->GetInstance(), copies[1]->GetInstance());
  EXPECT_NE(own.GetInstance(), copies[0]->GetInstance());

  // A state message of each animator reaches the shared object and that animator's own copy.
  kinemo::AnimatorStateInfo info{};
  // The tag is left at 0 and the message goes to layer 0, which is why the records end in " 77 0
  // 0".
  info.m_FullPath = kStatePath;
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(a);
    g_ScriptCalls.clear();
    g_BehaviourObjects.clear();
    // Each playable's own relay is used, so the animator and the behaviour list it passes on
    // belong to that playable.
    EXPECT_TRUE(kinemo::SendStateMessage(playables[a]->GetBehaviourRelay(), GetScriptBehaviourAccess(), info, 0, 1));
    EXPECT_EQ((std::vector<std::string>{"StateShared.OnStateEnter 77 0 0", "StateOwn.OnStateEnter 77 0 0"}),
              g_ScriptCalls);
    void* animator = GetScriptingWrapperForObject(owners[a]);
    // Two pairs of animator and instance: first the shared object, then this animator's own copy.
    // Mixing up the two copies would leave g_ScriptCalls unchanged and show only here.
    EXPECT_EQ((std::vector<void*>{animator, shared.GetInstance(), animator, copies[a]->GetInstance()}),
              g_BehaviourObjects);
  }

  // Releasing an animator's behaviours destroys its copy only.
  const int32_t firstCopy = ids[0][1];
  // Released one at a time, so that the checks can show the second animator's copy outliving the
  // first one's release.
  playables[0]->ReleaseBehaviours();
  EXPECT_EQ(nullptr, PPtr<Object>(firstCopy).Resolve());
  EXPECT_EQ(&shared, Live(shared.GetInstanceID()));
  EXPECT_EQ(copies[1], Live(ids[1][1]));
  EXPECT_EQ(&own, Live(own.GetInstanceID()));
  playables[1]->ReleaseBehaviours();
  EXPECT_EQ(nullptr, PPtr<Object>(ids[1][1]).Resolve());
  EXPECT_EQ(&shared, Live(shared.GetInstanceID()));
  // Torn down from user to used: the playables before the controller they play, and the controller
  // before the behaviours it lists.
  for (AnimatorControllerPlayable* playable : playables) DestroyAnimationTree(playable);
  DestroySingleObject(controller);
  DestroySingleObject(&shared);
  DestroySingleObject(&own);
}

}  // namespace
