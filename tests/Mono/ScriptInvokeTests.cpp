// Methods of a script called by name after a delay, through OrvexEngine.MonoBehaviour's internal calls
// as the scripts reach them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
