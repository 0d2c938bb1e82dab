// Delivery of state machine behaviour messages through the relay, over a sender and a scripting side
// that record what they are asked: the range of a key, which behaviours are called with which arguments,
// the warning for an ID outside the table, exceptions, and a controller torn down mid-delivery.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Animation/BehaviourSenderStandIn.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"

namespace {

using kinemo::BehaviourArguments;
using kinemo::BehaviourScriptAccess;
using kinemo::StateKey;

using FakeSender = kinemo_test::BehaviourSenderStandIn;

struct FakeBehaviour {
  bool enabled = true;
  // The address of the count inside the map also serves as the method handle. Map nodes do not
  // move, so the handle stays valid while other slots are added.
  std::map<int, int> methods;  // slot -> parameter count
  // Makes Invoke return false, which is how the relay learns of an exception; no C++ exception is
  // thrown.
  bool throws = false;
  bool tearsDown = false;
};

// The relay goes through three steps for each behaviour: Resolve finds the object, Method looks up
// the slot, Invoke makes the call. Here both handles of a resolved behaviour point at its
// FakeBehaviour, and each Invoke is logged for the tests to inspect.
class FakeScripts final : public BehaviourScriptAccess {
 public:
  struct Call {
    int32_t behaviour;
    int slot;
    std::vector<BehaviourArguments::Argument> arguments;
  };
  bool Resolve(int32_t instanceID, Behaviour& behaviour) override {
    auto it = behaviours.find(instanceID);
    if (it == behaviours.end() || !it->second.enabled) return false;
    behaviour.instance = &it->second;
    // The managed ID is offset by 1000 from the engine's, so a relay that mixed up the two would
    // show a wrong behaviour in the log.
    behaviour.managedInstanceID = instanceID + 1000;
    behaviour.script = &it->second;
    return true;
  }
  const void* Method(const Behaviour& behaviour, int slot, int& parameterCount) override {
    const auto& b = *static_cast<const FakeBehaviour*>(behaviour.script);
    auto it = b.methods.find(slot);
    // Null tells the relay that the script does not implement this message; parameterCount is then
    // left untouched.
    if (it == b.methods.end()) return nullptr;
    parameterCount = it->second;
    return &it->second;
  }
  bool Invoke(const Behaviour& behaviour, const void* method, const BehaviourArguments& arguments) override {
    const auto& b = *static_cast<const FakeBehaviour*>(behaviour.instance);
    int slot = -1;
    // Finds the slot again by comparing addresses. The binding must be a reference, because a copy
    // of the pair would have an address of its own and never match.
    for (const auto& [s, count] : b.methods)
      if (&count == method) slot = s;
    // Logged before the outcome is decided, so calls that throw or tear the controller down count
    // too. The arguments are copied, as the caller's object need not outlive the call.
    calls.push_back({behaviour.managedInstanceID - 1000, slot, {arguments.values, arguments.values + arguments.count}});
    if (b.tearsDown) sender->ready = false;
    return !b.throws;
  }
  // Returns its argument, so the tests can compare the arguments passed with the addresses of the
  // engine objects.
  const void* ManagedObjectOf(const void* engineObject) override { return engineObject; }

  std::map<int32_t, FakeBehaviour> behaviours;
  std::vector<Call> calls;
  // Needed only by behaviours with tearsDown set; the fixture fills it in.
  FakeSender* sender = nullptr;
};

// Only the addresses matter: they are the identities of the animator and the controller in the
// recorded arguments.
int kAnimator, kController;

struct Fixture {
  FakeSender sender;
  FakeScripts scripts;
  // Declared after the sender whose address it takes, so the sender is constructed first and
  // destroyed last.
  kinemo::BehaviourMessageRelay relay{&sender};
  Fixture() {
    scripts.sender = &sender;
    relay.owner = &kAnimator;
    relay.ownerInstanceID = 77;
    relay.controllerHandle = &kController;
    // Behaviour objects 10, 11, 12, 13; state 500 on layer 0 runs 10 and 11, state machine 900 on layer 1
    // runs 12, 13 and an index outside the list.
    sender.behaviours = {10, 11, 12, 13};
    // Each entry is a key of ID and layer, then a start and a count into the index list. Start 0
    // and count 2 give indices 0 and 1, behaviours 10 and 11. The entries go in by ascending key.
    sender.description.m_StateMachineBehaviourRanges.push_back({{500, 0}, {0, 2}});
    // A key that is present but has an empty range, starting at the end of the five indices.
    sender.description.m_StateMachineBehaviourRanges.push_back({{500, 1}, {5, 0}});
    sender.description.m_StateMachineBehaviourRanges.push_back({{900, 1}, {2, 3}});
    // Index 9 has no behaviour in the list of four, so delivery has to check each index before
    // using it.
    for (uint32_t index : {0u, 1u, 2u, 3u, 9u}) sender.description.m_StateMachineBehaviourIndices.push_back(index);
    // None of them has a method yet; each test adds the slots it needs.
    for (int32_t id : {10, 11, 12, 13}) scripts.behaviours[id] = FakeBehaviour{};
  }
};

kinemo::AnimatorStateInfo StateInfo(int32_t fullPath) {
  kinemo::AnimatorStateInfo info{};
  info.m_FullPath = fullPath;
  return info;
}

TEST(BehaviourMessages, EachIDHasItsMethodSlot) {
  // Each ID is a single bit, and bit n maps to slot 21 + n: ID 8 is bit 3, slot 24. Zero, combined
  // bits such as 3, and 128 beyond the last message give -1.
  const std::pair<uint32_t, int> table[] = {{1, 21}, {2, 22}, {4, 23}, {8, 24}, {16, 25}, {32, 26},
                                            {64, 27}, {3, -1}, {0, -1}, {128, -1}};
  for (const auto& [id, slot] : table) EXPECT_EQ(kinemo::BehaviourMessageMethodSlot(id), slot) << id;
}

TEST(BehaviourMessages, FindStateRangeMatchesExactKeysOnly) {
  Fixture f;
  EXPECT_EQ(kinemo::FindStateRange(f.sender.description, {500, 0}).m_Count, 2u);
  EXPECT_EQ(kinemo::FindStateRange(f.sender.description, {900, 1}).m_StartIndex, 2u);
  // The ID exists, but on layer 1 only. A miss comes back as an empty range, so callers can loop
  // over the result without a separate check.
  EXPECT_EQ(kinemo::FindStateRange(f.sender.description, {900, 0}).m_Count, 0u);
  EXPECT_EQ(kinemo::FindStateRange(f.sender.description, {500, -1}).m_Count, 0u);
  EXPECT_EQ(kinemo::FindStateRange(f.sender.description, {0xFFFFFFFFu, 0}).m_Count, 0u);
}

TEST(BehaviourMessages, FourParameterStateMethodsReceiveTheControllerAndTwoParameterOnesDoNot) {
  Fixture f;
  f.scripts.behaviours[10].methods[21] = 4;
  f.scripts.behaviours[11].methods[21] = 4;
  // Kept in a variable because its address is compared with the second argument below.
  const auto info = StateInfo(500);
  EXPECT_TRUE(kinemo::SendStateMessage(f.relay, f.scripts, info, 0, kinemo::kOnStateEnter));
  ASSERT_EQ(f.scripts.calls.size(), 2u);
  for (const auto& call : f.scripts.calls) {
    ASSERT_EQ(call.arguments.size(), 4u);
    EXPECT_EQ(call.arguments[0].object, &kAnimator);
    EXPECT_EQ(call.arguments[1].object, &info);
    // The layer index, passed as a number between the state info and the controller.
    EXPECT_EQ(call.arguments[2].number, 0);
    EXPECT_EQ(call.arguments[3].object, &kController);
  }
  // Behaviours are called in the order of the index list.
  EXPECT_EQ(f.scripts.calls[0].behaviour, 10);
  EXPECT_EQ(f.scripts.calls[1].behaviour, 11);
}

TEST(BehaviourMessages, StateMachineMethodsTakeTheControllerAsThirdParameter) {
  Fixture f;
  f.scripts.behaviours[12].methods[26] = 3;
  // The same message with one parameter fewer, so the relay must fit the arguments to each method.
  f.scripts.behaviours[13].methods[26] = 2;
  EXPECT_TRUE(kinemo::SendStateMachineMessage(f.relay, f.scripts, 900, 1, kinemo::kOnStateMachineEnter));
  // Two calls from a range of three, as index 9 is skipped.
  ASSERT_EQ(f.scripts.calls.size(), 2u);
  ASSERT_EQ(f.scripts.calls[0].arguments.size(), 3u);
  EXPECT_EQ(f.scripts.calls[0].arguments[1].number, 900);
  EXPECT_EQ(f.scripts.calls[0].arguments[2].object, &kController);
  EXPECT_EQ(f.scripts.calls[1].arguments.size(), 2u);
}

TEST(BehaviourMessages, AnIDOutsideTheTableWarnsOncePerResolvedBehaviourAndCallsNone) {
  Fixture f;
  f.scripts.behaviours[11].enabled = false;
  f.scripts.behaviours[12].methods[21] = 3;
  // Created before the first send, so that it catches the warnings of both.
  physics_test::ReportRecorder recorder;
  // 3 maps to no slot, so even behaviour 12, which has a method, is not called, and nothing counts
  // as delivered.
  EXPECT_FALSE(kinemo::SendStateMachineMessage(f.relay, f.scripts, 900, 1, 3));
  EXPECT_TRUE(f.scripts.calls.empty());
  // 12 and 13 resolve; index 9 lies outside the behaviour list.
  EXPECT_EQ(recorder.Count("Unknow Message ID: 3"), 2);
  for (const auto& report : recorder.Reports()) {
    EXPECT_EQ(report.mode & kLogModeWarning, kLogModeWarning);
    EXPECT_EQ(report.instanceID, 77);
  }
  EXPECT_FALSE(kinemo::SendStateMessage(f.relay, f.scripts, StateInfo(500), 0, 3));
  // The count runs on from above: 2 from the state machine plus 1 for behaviour 10.
  EXPECT_EQ(recorder.Count("Unknow Message ID: 3"), 3);  // 11 is disabled: not resolved
}

TEST(BehaviourMessages, AnExceptionDoesNotStopTheOthers) {
  Fixture f;
  f.scripts.behaviours[10].methods[22] = 3;
  f.scripts.behaviours[10].throws = true;
  f.scripts.behaviours[11].methods[22] = 3;
  // True because behaviour 11 got through, although 10 threw before it.
  EXPECT_TRUE(kinemo::SendStateMessage(f.relay, f.scripts, StateInfo(500), 0, kinemo::kOnStateExit));
  EXPECT_EQ(f.scripts.calls.size(), 2u);
  f.scripts.behaviours[11].throws = true;
  f.scripts.calls.clear();
  // False only once every call has failed, yet both were still made.
  EXPECT_FALSE(kinemo::SendStateMessage(f.relay, f.scripts, StateInfo(500), 0, kinemo::kOnStateExit));
  EXPECT_EQ(f.scripts.calls.size(), 2u);
}

TEST(BehaviourMessages, ATornDownControllerStopsDelivery) {
  Fixture f;
  f.scripts.behaviours[10].methods[22] = 3;
  f.scripts.behaviours[10].tearsDown = true;
  f.scripts.behaviours[11].methods[22] = 3;
  // Behaviour 10 was called successfully, so the send reports true even though 11 is never
  // reached.
  EXPECT_TRUE(kinemo::SendStateMessage(f.relay, f.scripts, StateInfo(500), 0, kinemo::kOnStateExit));
  ASSERT_EQ(f.scripts.calls.size(), 1u);
  EXPECT_EQ(f.scripts.calls[0].behaviour, 10);
  // The relay asks the sender, whose flag the call to behaviour 10 has cleared.
  EXPECT_FALSE(f.relay.IsReady());
}

TEST(BehaviourMessages, AnAbsentKeyAndMissingMethodsCallNothing) {
  Fixture f;
  // Three ways to deliver nothing: a key that is not listed, behaviours without the method, and a
  // listed key with an empty range.
  EXPECT_FALSE(kinemo::SendStateMessage(f.relay, f.scripts, StateInfo(501), 0, kinemo::kOnStateEnter));
  EXPECT_FALSE(kinemo::SendStateMessage(f.relay, f.scripts, StateInfo(500), 0, kinemo::kOnStateEnter));
  EXPECT_FALSE(kinemo::SendStateMessage(f.relay, f.scripts, StateInfo(500), 1, kinemo::kOnStateEnter));
  EXPECT_TRUE(f.scripts.calls.empty());
}

}  // namespace
