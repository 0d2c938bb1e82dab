// Methods of a script called by name after a delay, through OrvexEngine.MonoBehaviour's internal calls
// as the scripts reach them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BridgeTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

// The calls the scripts make, on the behaviour's managed wrapper.
struct Script {
  MonoBehaviour& behaviour;
  auto* Self() const { return static_cast<OrvexEngine_MonoBehaviour_o*>(behaviour.GetInstance()); }
  static TravikString* Name(const char* name) { return static_cast<TravikString*>(ScriptingStringNew(name)); }

  void Invoke(const char* name, float delay) const { OrvexEngine_MonoBehaviour_Invoke(Self(), Name(name), delay, nullptr); }
  void InvokeRepeating(const char* name, float delay, float rate) const {
    OrvexEngine_MonoBehaviour_InvokeRepeating(Self(), Name(name), delay, rate, nullptr);
  }
  void CancelInvoke(const char* name) const { OrvexEngine_MonoBehaviour_CancelInvoke(Self(), Name(name), nullptr); }
  void CancelInvokeAll() const { OrvexEngine_MonoBehaviour_Internal_CancelInvokeAll(Self(), nullptr); }
  bool IsInvoking(const char* name) const { return OrvexEngine_MonoBehaviour_IsInvoking(Self(), Name(name), nullptr); }
  bool IsInvokingAll() const { return OrvexEngine_MonoBehaviour_Internal_IsInvokingAll(Self(), nullptr); }
};

// The managed exception's message, or "" when nothing was raised.
template <class F>
std::string RaisedMessage(F&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    return MessageOf(wrapper.exception);
  }
  return "";
}

struct InvokerWorld {
  ScriptWorld world;
  GameObject& gameObject = world.Object("invoker");
  MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Invoker"));
  Script script{behaviour};
  InvokerWorld() { gameObject.Activate(); }
};

// Frames of 1/16 s, which the clock adds without rounding.
constexpr double kFrame = 0.0625;

TEST(ScriptInvokeTest, RepeatingCallsComeDueAtTheDelayAndThenEveryRate) {
  InvokerWorld w;
  w.script.InvokeRepeating("Tick", 0.1f, 0.25f);
  w.script.Invoke("Tock", 0.3f);
  for (int i = 0; i < 18; ++i) w.world.RunFrame(kFrame);
  // Due at 0.1, 0.35, 0.6, 0.85 and 1.1 s: the first frames at or past them; Tock once at 0.3 s.
  const std::vector<std::string> expected = {"Invoker.Tick 2", "Invoker.Tock 5", "Invoker.Tick 6",
                                             "Invoker.Tick 10", "Invoker.Tick 14", "Invoker.Tick 18"};
  EXPECT_EQ(expected, g_ScriptCalls);
  EXPECT_TRUE(w.script.IsInvoking("Tick"));
  EXPECT_FALSE(w.script.IsInvoking("Tock"));
}

TEST(ScriptInvokeTest, TheRepeatRateMustBeZeroOrLargerThanTheSmallestStep) {
  struct Case {
    float rate;
    bool accepted;
  };
  const Case cases[] = {{0.0f, true},      {0.000011f, true}, {0.25f, true},        {0.00001f, false},
                        {-1.0f, false},    {-0.0f, true},     {std::nanf(""), false}, {0.000005f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    InvokerWorld w;
    const std::string message = RaisedMessage([&] { w.script.InvokeRepeating("Tick", 0.0f, c.rate); });
    EXPECT_EQ(c.accepted ? "" : "Invoke repeat rate has to be larger than 0.00001F)", message);
    EXPECT_EQ(c.accepted, w.script.IsInvokingAll());
  }
}

TEST(ScriptInvokeTest, CancellingByNameLeavesTheOtherNamesAndRemovesEveryCallOfThatName) {
  InvokerWorld w;
  w.script.Invoke("Tick", 1.0f);
  w.script.Invoke("Tick", 2.0f);
  w.script.InvokeRepeating("Tock", 1.0f, 1.0f);
  EXPECT_TRUE(w.script.IsInvoking("Tick"));
  EXPECT_FALSE(w.script.IsInvoking("Tic"));
  w.script.CancelInvoke("Tick");
  EXPECT_FALSE(w.script.IsInvoking("Tick"));
  EXPECT_TRUE(w.script.IsInvoking("Tock"));
  EXPECT_TRUE(w.script.IsInvokingAll());
  for (int i = 0; i < 4; ++i) w.world.RunFrame(1.0);
  EXPECT_EQ((std::vector<std::string>{"Invoker.Tock 1", "Invoker.Tock 2", "Invoker.Tock 3", "Invoker.Tock 4"}),
            g_ScriptCalls);
  w.script.CancelInvokeAll();
  EXPECT_FALSE(w.script.IsInvokingAll());
}

TEST(ScriptInvokeTest, DueCallsReachDisabledBehavioursAndSkipMissingAndParameterMethodsQuietly) {
  InvokerWorld w;
  ExceptionLog exceptions;
  w.script.Invoke("Tick", 0.5f);
  w.script.Invoke("Param", 0.5f);    // only a form with a parameter exists
  w.script.Invoke("Missing", 0.5f);
  w.script.InvokeRepeating("Boom", 0.5f, 0.5f);
  w.behaviour.SetEnabled(false);
  w.world.RunFrame(0.5);
  w.world.RunFrame(0.5);
  EXPECT_EQ((std::vector<std::string>{"Invoker.Tick 1", "Invoker.Boom 1", "Invoker.Boom 2"}), g_ScriptCalls);
  // A throwing method is logged with the behaviour as context and keeps its repetition.
  ASSERT_EQ(2u, exceptions.Entries().size());
  EXPECT_NE(std::string::npos, exceptions.Entries()[0].message.find("boom"));
  EXPECT_EQ(w.behaviour.GetInstanceID(), exceptions.Entries()[0].contextInstanceID);
  EXPECT_TRUE(w.script.IsInvoking("Boom"));
  EXPECT_FALSE(w.script.IsInvoking("Missing"));
}

}  // namespace

namespace {

OrvexEngine_MonoBehaviour_o* Instance(MonoBehaviour& behaviour) {
  return static_cast<OrvexEngine_MonoBehaviour_o*>(behaviour.GetInstance());
}

// A script iterator of the kind (7 yields null forever, recording each step).
TravikObject* NewSteps(int32_t kind) {
  auto* steps = static_cast<Bridge_Scripts_Steps_o*>(ScriptingObjectNew(Class("Bridge.Scripts", "Steps")));
  Bridge_Scripts_Steps_ctor(steps, kind, nullptr);
  return reinterpret_cast<TravikObject*>(steps);
}

}  // namespace

// The forms scripts write without their defaults: every delayed call at once, and coroutines by name, by
// iterator, and stopped by iterator or by handle.
TEST(ScriptInvokeTest, TheScriptFacingFormsReachTheirCalls) {
  InvokerWorld w;
  OrvexEngine_MonoBehaviour_o* invoker = w.script.Self();
  EXPECT_FALSE(OrvexEngine_MonoBehaviour_IsInvoking_Any(invoker, nullptr));
  w.script.InvokeRepeating("Tick", 0.0f, 0.0625f);
  w.script.Invoke("Tock", 0.0625f);
  EXPECT_TRUE(OrvexEngine_MonoBehaviour_IsInvoking_Any(invoker, nullptr));
  OrvexEngine_MonoBehaviour_CancelInvoke_All(invoker, nullptr);
  EXPECT_FALSE(OrvexEngine_MonoBehaviour_IsInvoking_Any(invoker, nullptr));
  for (int i = 0; i < 4; ++i) w.world.RunFrame(kFrame);
  EXPECT_TRUE(g_ScriptCalls.empty());

  GameObject& holder = w.world.Object("receiver");
  MonoBehaviour& receiver = w.world.Attach(holder, w.world.Script("Bridge.Scripts", "Receiver"));
  holder.Activate();
  OrvexEngine_MonoBehaviour_o* self = Instance(receiver);
  g_Steps.clear();
  // By name: the method makes the iterator, whose first step runs at once.
  OrvexEngine_Coroutine_o* byName = OrvexEngine_MonoBehaviour_StartCoroutine_Name(self, Script::Name("Iterate"), nullptr);
  EXPECT_NE(nullptr, byName);
  EXPECT_EQ((std::vector<std::string>{"Iterate"}), g_ScriptCalls);
  ASSERT_EQ(1u, g_Steps.size());
  EXPECT_EQ("0 1", g_Steps[0].substr(0, 3));
  // By iterator, stopped by the handle and by the iterator: neither steps again.
  TravikObject* byHandle = NewSteps(7);
  TravikObject* byIterator = NewSteps(7);
  OrvexEngine_Coroutine_o* handle = OrvexEngine_MonoBehaviour_StartCoroutine_Routine(self, byHandle, nullptr);
  ASSERT_NE(nullptr, handle);
  OrvexEngine_Coroutine_o* iteratorHandle = OrvexEngine_MonoBehaviour_StartCoroutine_Routine(self, byIterator, nullptr);
  EXPECT_NE(nullptr, iteratorHandle);
  w.world.RunFrame(kFrame);
  const auto stepsOf = [](TravikObject* steps) { return reinterpret_cast<Bridge_Scripts_Steps_o*>(steps)->step; };
  EXPECT_EQ(2, stepsOf(byHandle));
  EXPECT_EQ(2, stepsOf(byIterator));
  OrvexEngine_MonoBehaviour_StopCoroutine_Handle(self, handle, nullptr);
  w.world.RunFrame(kFrame);
  EXPECT_EQ(2, stepsOf(byHandle));
  EXPECT_EQ(3, stepsOf(byIterator));
  OrvexEngine_MonoBehaviour_StopCoroutine_Routine(self, byIterator, nullptr);
  w.world.RunFrame(kFrame);
  EXPECT_EQ(2, stepsOf(byHandle));
  EXPECT_EQ(3, stepsOf(byIterator));
  // What the handles' finalizers do, so that no record outlives the test.
  for (OrvexEngine_Coroutine_o* made : {byName, handle, iteratorHandle})
    if (made != nullptr) OrvexEngine_Coroutine_Finalize(made, nullptr);
}

// The engine steps a coroutine through InvokeMoveNext, which writes the step's answer as one byte at the
// given address and nothing around it.
TEST(ScriptInvokeTest, TheCoroutineStepWritesOneByte) {
  EnsureRuntimeStarted();
  struct Case {
    int32_t kind;
    uint8_t written;
  };
  for (const Case& c : {Case{0, 1}, Case{4, 0}, Case{7, 1}}) {
    SCOPED_TRACE(c.kind);
    uint8_t bytes[3] = {0xAA, 0xAA, 0xAA};
    OrvexEngine_SetupCoroutine_InvokeMoveNext(nullptr, NewSteps(c.kind), reinterpret_cast<intptr_t>(&bytes[1]), nullptr);
    EXPECT_EQ(0xAA, bytes[0]);
    EXPECT_EQ(c.written, bytes[1]);
    EXPECT_EQ(0xAA, bytes[2]);
  }
  uint8_t byte = 0xAA;
  EXPECT_EQ("The address of the step's result must not be zero (returnValueAddress)",
            RaisedMessage([] { OrvexEngine_SetupCoroutine_InvokeMoveNext(nullptr, NewSteps(0), 0, nullptr); }));
  // A null iterator raises the null-reference error and writes nothing.
  bool raised = false;
  try {
    OrvexEngine_SetupCoroutine_InvokeMoveNext(nullptr, nullptr, reinterpret_cast<intptr_t>(&byte), nullptr);
  } catch (const TravikExceptionWrapper& wrapper) {
    raised = ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception)) == "System.NullReferenceException";
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(0xAA, byte);
}

// Iterators of two classes stepped in turn on one thread: each step runs its own class's MoveNext.
TEST(ScriptInvokeTest, StepsOfIteratorsOfTwoClassesInTurnRunTheirOwnMoveNext) {
  EnsureRuntimeStarted();
  TravikObject* steps = NewSteps(7);
  auto* countdown =
      static_cast<Bridge_Scripts_Countdown_o*>(ScriptingObjectNew(Class("Bridge.Scripts", "Countdown")));
  Bridge_Scripts_Countdown_ctor(countdown, 2, nullptr);
  const auto step = [](TravikObject* iterator) {
    uint8_t moved = 0xAA;
    OrvexEngine_SetupCoroutine_InvokeMoveNext(nullptr, iterator, reinterpret_cast<intptr_t>(&moved), nullptr);
    return moved;
  };
  const std::vector<uint8_t> expected = {1, 1, 1, 1, 1, 0, 1, 0};
  std::vector<uint8_t> answers;
  for (int round = 0; round < 4; ++round) {
    answers.push_back(step(steps));
    answers.push_back(step(reinterpret_cast<TravikObject*>(countdown)));
  }
  EXPECT_EQ(expected, answers);
  EXPECT_EQ(4, reinterpret_cast<Bridge_Scripts_Steps_o*>(steps)->step);
  EXPECT_EQ(-2, countdown->left);
}
