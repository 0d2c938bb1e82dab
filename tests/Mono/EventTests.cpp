// The engine's serialisable events on script listeners: stored listeners of every mode rebuilt into
// calls, runtime listeners, the invocation order and snapshot, the lookup rules for stored methods and
// their argument types, the calls' argument checks, and what a destroyed target or a missing callback
// does to an invocation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EventCalls.h"
#include "EventScripts.h"
#include "ManagedLists.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/String.h"

using namespace bridge_test;

namespace {

using Calls = std::vector<std::string>;

TravikClass* Events(const char* name) { return Class("OrvexEngine.Events", name); }
TravikString* Text(const char* utf8) { return travik::vm::String::New(utf8); }
TravikObject* Obj(void* o) { return static_cast<TravikObject*>(o); }

// "Namespace.Class: message" of what `call` raises; empty when it raises nothing.
std::string Raised(const std::function<void()>& call) {
  // Only the wrapper that carries a managed exception is caught; any other C++ exception passes
  // through to the test framework. The class name comes first in the text, so a caller that cares
  // only about the class cuts the result to that name's length, as with the 34 characters of
  // System.ArgumentOutOfRangeException.
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    TravikObject* e = Obj(wrapper.exception);
    return std::string(e->klass->namespaceName) + "." + e->klass->name + ": " + MessageOf(wrapper.exception);
  }
  return std::string();
}

// The instance of the generic definition over one argument.
TravikClass* Instance(const char* definition, TravikClass* argument) {
  // The name must carry its arity suffix, as in OrvexAction`1. The address of the parameter serves
  // as an argument array of length one, so definitions over two or more types cannot be made
  // through here.
  return orvex_engine::GenericInstance(Events(definition), &argument, 1);
}

class EventTest : public ::testing::Test {
 protected:
  EventTest()
      : m_World({"OrvexEngine.dll", "EventScripts.dll"}),
        m_GameObject(m_World.Object("speaker")),
        m_Behaviour(m_World.Attach(m_GameObject, m_World.Script("Events.Tests", "Listener"))) {}

  TravikClass* Core(const char* name) { return Class("System", name); }
  TravikObject* Listener() { return Obj(m_Behaviour.GetInstance()); }
  TravikClass* FloatEventClass() {
    TravikClass* single = Core("Single");
    return Instance("OrvexEvent`1", single);
  }

  // Allocation and construction are separate steps: New gives an object of the closed class, and
  // the managed constructor is then called by hand. Store relies on that constructor, since it
  // appends to the record list the event holds.
  OrvexEngine_Events_OrvexEvent_1_System_Single_o* NewFloatEvent() {
    auto* event = orvex_engine::New<OrvexEngine_Events_OrvexEvent_1_System_Single_o>(FloatEventClass());
    OrvexEngine_Events_OrvexEvent_1_ctor_System_Single(event, nullptr);
    return event;
  }

  // A stored listener on the script (or on `target`), appended to the event's records.
  OrvexEngine_Events_PersistentCall_o* Store(OrvexEngine_Events_OrvexEventBase_o* event, const char* method, int32_t mode,
                                             TravikObject* target = nullptr) {
    // The mode picks the argument the method will get: 0 passes the value the event is invoked
    // with, 1 passes nothing, and 2 to 6 pass the stored object, integer, float, string or flag.
    // The record is appended without marking the event dirty, so store listeners before the first
    // Invoke, or mark the event afterwards.
    auto* call = orvex_engine::New<OrvexEngine_Events_PersistentCall_o>(Events("PersistentCall"));
    OrvexEngine_Events_PersistentCall_ctor(call, nullptr);
    // A null target means the fixture's own listener, so a record without any target cannot be
    // made through this helper.
    call->m_Target = reinterpret_cast<OrvexEngine_Object_o*>(target != nullptr ? target : Listener());
    // A null name is stored as a null string and not as an empty one; the two are separate cases
    // for the invocation.
    call->m_MethodName = method == nullptr ? nullptr : Text(method);
    call->m_Mode = mode;
    orvex_engine::Add(orvex_engine::AsObjectList(event->m_PersistentCalls->m_Calls), Obj(call));
    return call;
  }

  System_Reflection_MethodInfo_o* Method(TravikObject* target, const char* name, std::initializer_list<TravikClass*> parameters) {
    // The lookup starts at the target's runtime class, so the target must not be null. An empty
    // parameter list becomes an array of length zero, which asks for the method that takes
    // nothing, as for OnVoid.
    TravikArray* types = travik_array_new(Core("Type"), static_cast<int32_t>(parameters.size()));
    int32_t i = 0;
    for (TravikClass* p : parameters) static_cast<System_Type_o**>(TravikArrayElements(types))[i++] = orvex_engine::TypeOf(p);
    return System_Type_GetMethod(orvex_engine::TypeOf(target->klass), Text(name), 4 | 16 | 32, nullptr, types, nullptr, nullptr);
  }

  // A callback of the float event's type over the script's method.
  OrvexEngine_Events_OrvexAction_1_System_Single_o* FloatCallback(const char* name, TravikObject* target = nullptr) {
    // Each call makes a new callback object, even for the same target and method. Two results are
    // therefore never the same reference, which lets the removal test show that listeners are
    // matched by what they call.
    target = target != nullptr ? target : Listener();
    TravikClass* single = Core("Single");
    TravikClass* actionClass = Instance("OrvexAction`1", single);
    return reinterpret_cast<OrvexEngine_Events_OrvexAction_1_System_Single_o*>(OrvexEngine_DelegateHelpers_CreateDelegate(
        nullptr, Method(target, name, {single}), orvex_engine::TypeOf(actionClass), target, nullptr));
  }

  void Invoke(OrvexEngine_Events_OrvexEvent_1_System_Single_o* event, float value) {
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(event, value, nullptr);
  }

  // Must stay the first member: members are built in declaration order, and the initialisers of
  // the two references below both use the world.
  ScriptWorld m_World;
  // Its name, "speaker", is what OnObject records when it is handed the listener script.
  GameObject& m_GameObject;
  MonoBehaviour& m_Behaviour;
};

TEST_F(EventTest, StoredListenersOfEveryModeRunBeforeRuntimeOnesEachWithItsArgument) {
  // Fatal on purpose, because the records below take this instance as their target.
  ASSERT_NE(nullptr, Listener());
  auto* event = NewFloatEvent();
  // The arguments may be filled in after the record is appended, because records are turned into
  // calls only when the event is invoked.
  Store(event, "OnFloat", 4)->m_Arguments->m_FloatArgument = 2.5f;
  Store(event, "OnFloat", 0);
  Store(event, "OnInt", 3)->m_Arguments->m_IntArgument = -7;
  Store(event, "OnText", 5)->m_Arguments->m_StringArgument = Text("hello");
  Store(event, "OnFlag", 6)->m_Arguments->m_BoolArgument = true;
  OrvexEngine_Events_ArgumentCache_o* object = Store(event, "OnObject", 2)->m_Arguments;
  object->m_ObjectArgument = reinterpret_cast<OrvexEngine_Object_o*>(Listener());
  Store(event, "OnVoid", 1);
  Store(event, "OnVoid", 7);  // no such mode: no call
  // This one is registered before the first Invoke has built any stored call, and still it has to
  // run last. Of the eight records seven give a call, so with this listener the expected list has
  // eight entries.
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(event, FloatCallback("OnFloat"), nullptr);
  Invoke(event, 1.5f);
  EXPECT_EQ((Calls{"Listener.OnFloat 2.5", "Listener.OnFloat 1.5", "Listener.OnInt -7", "Listener.OnText hello", "Listener.OnFlag true",
                   "Listener.OnObject speaker", "Listener.OnVoid", "Listener.OnFloat 1.5"}),
            g_ScriptCalls);
  // The cached value stays whatever the event is invoked with.
  g_ScriptCalls.clear();
  // The mode 4 record still passes its stored 2.5, while the mode 0 record follows the event from
  // 1.5 to -3.
  Invoke(event, -3.0f);
  EXPECT_EQ("Listener.OnFloat 2.5", g_ScriptCalls.front());
  EXPECT_EQ("Listener.OnFloat -3", g_ScriptCalls[1]);
}

// Which method a stored listener binds, by its name, mode and stored type name.
TEST_F(EventTest, StoredMethodsBindByTheLookupRules) {
  struct Case {
    const char* method;
    int32_t mode;
    const char* typeName;  // the object argument's declared type, for mode 2
    const char* expected;  // the call made, or null for none
  };
  const Case cases[] = {
      // The script's own OnCount takes an object: an integer never binds to it, the base's OnCount(int) does.
      {"OnCount", 3, nullptr, "ListenerBase.OnCount 4"},
      {"Inherited", 1, nullptr, "ListenerBase.Inherited"},
      {"Hidden", 4, nullptr, "Listener.Hidden 0.5"},
      {"Shared", 4, nullptr, nullptr},  // static methods are not listeners
      {"OnFloat", 3, nullptr, nullptr},  // no OnFloat takes an integer
      {"OnFloat", 1, nullptr, nullptr},  // nor nothing
      {"Missing", 1, nullptr, nullptr},
      {"GetType", 1, nullptr, nullptr},  // System.Object's own methods are never found
      // A type name without an assembly is looked up in the engine assembly; the stored argument (the
      // script) is not a Transform, so the method gets null.
      {"OnTransform", 2, "OrvexEngine.Transform", "Listener.OnTransform null"},
      {"OnTransform", 2, "OrvexEngine.Transform, OrvexEngine", "Listener.OnTransform null"},
      {"OnObject", 2, "OrvexEngine.MonoBehaviour", "Listener.OnObject speaker"},
      // An unknown type is OrvexEngine.Object; an empty name too.
      {"OnObject", 2, "No.Such.Type", "Listener.OnObject speaker"},
      {"OnObject", 2, "", "Listener.OnObject speaker"},
      {"OnTransform", 2, "No.Such.Type", nullptr},
      // A stored type that no argument can have gives no call: an open generic type, a value type.
      {"OnObject", 2, "System.Collections.Generic.List`1", nullptr},
      {"OnCount", 2, "System.Collections.Generic.List`1", nullptr},
      {"OnCount", 2, "System.String", "Listener.OnCount object"},
      {"OnObject", 2, "System.Int32", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " mode " + std::to_string(c.mode) + (c.typeName ? std::string(" ") + c.typeName : ""));
    // Each row gets an event of its own, so no calls built for an earlier row can answer for this
    // one.
    auto* event = NewFloatEvent();
    OrvexEngine_Events_ArgumentCache_o* arguments = Store(event, c.method, c.mode)->m_Arguments;
    // All three arguments are filled for each row and the mode alone decides which is read:
    // OnCount in mode 3 gets the 4, Hidden in mode 4 gets the 0.5, and the mode 2 rows start from
    // the script.
    arguments->m_IntArgument = 4;
    arguments->m_FloatArgument = 0.5f;
    arguments->m_ObjectArgument = reinterpret_cast<OrvexEngine_Object_o*>(Listener());
    // A null type name leaves whatever the constructor put there, whereas the row with "" writes
    // an empty name. That row is the one that covers the empty case.
    if (c.typeName != nullptr) arguments->m_ObjectArgumentAssemblyTypeName = Text(c.typeName);
    // A second record that always binds. When the first one finds no method, the expected list is
    // just this call, which shows that a failed lookup neither raises nor stops the records after
    // it.
    Store(event, "OnVoid", 1);
    g_ScriptCalls.clear();
    // No row uses mode 0, so a 9 in the recorded calls would mean that the event's own value had
    // reached a stored listener.
    Invoke(event, 9.0f);
    Calls expected;
    if (c.expected != nullptr) expected.push_back(c.expected);
    expected.push_back("Listener.OnVoid");
    EXPECT_EQ(expected, g_ScriptCalls);
  }
}

TEST_F(EventTest, InvalidStoredListenersAreSkippedAndTheOthersStillRun) {
  GameObject& other = m_World.Object("other");
  MonoBehaviour& doomed = m_World.Attach(other, m_World.Script("Events.Tests", "Listener"));
  auto* event = NewFloatEvent();
  // The instance has to be fetched while the behaviour is still alive; the record keeps pointing
  // at it after the destruction below.
  Store(event, "OnVoid", 1, Obj(doomed.GetInstance()));
  Store(event, "", 1);
  Store(event, nullptr, 1);
  // Call state 0 switches a record off. State 1 on the next record leaves it running, so OnInt is
  // the only one of the five that is called, with the 0 its argument holds when nobody sets it.
  Store(event, "OnVoid", 1)->m_CallState = 0;
  Store(event, "OnInt", 3)->m_CallState = 1;
  // Destroyed before the first Invoke, so the target is already gone when the records are turned
  // into calls. The destroyed-target test further down covers the other order, where the calls
  // exist first.
  DestroyObjectImmediate(&doomed, false);
  Invoke(event, 1.0f);
  EXPECT_EQ((Calls{"Listener.OnInt 0"}), g_ScriptCalls);
}

TEST_F(EventTest, ListenerStateChangesCountFromTheNextInvocation) {
  auto* event = NewFloatEvent();
  Store(event, "OnVoid", 1);
  Store(event, "OnInt", 3);
  Invoke(event, 1.0f);
  // The setter takes effect without a separate dirty mark, unlike a direct write to a record's
  // field.
  OrvexEngine_Events_OrvexEventBase_SetPersistentListenerState(event, 0, 0, nullptr);
  g_ScriptCalls.clear();
  Invoke(event, 1.0f);
  EXPECT_EQ((Calls{"Listener.OnInt 0"}), g_ScriptCalls);
  OrvexEngine_Events_OrvexEventBase_SetPersistentListenerState(event, 0, 1, nullptr);
  g_ScriptCalls.clear();
  Invoke(event, 1.0f);
  EXPECT_EQ((Calls{"Listener.OnVoid", "Listener.OnInt 0"}), g_ScriptCalls);
  // Index 2 is one past the end, as the event holds two records.
  EXPECT_EQ("System.ArgumentOutOfRangeException", Raised([&] {
              OrvexEngine_Events_OrvexEventBase_SetPersistentListenerState(event, 2, 0, nullptr);
            }).substr(0, 34));
}

// Records changed without a dirty mark keep their built calls: lookups happen only at a rebuild.
TEST_F(EventTest, StoredRecordsAreLookedUpAgainOnlyAfterTheEventIsMarkedDirty) {
  auto* event = NewFloatEvent();
  OrvexEngine_Events_PersistentCall_o* call = Store(event, "OnVoid", 1);
  Invoke(event, 1.0f);
  // A plain field write tells the event nothing, so the next Invoke still runs the OnVoid call
  // built by the first one.
  call->m_MethodName = Text("Inherited");
  g_ScriptCalls.clear();
  Invoke(event, 1.0f);
  EXPECT_EQ((Calls{"Listener.OnVoid"}), g_ScriptCalls);
  // Deserialising is what marks the event dirty here; the Invoke after it looks the record up
  // again and finds Inherited.
  OrvexEngine_Events_OrvexEventBase_OnAfterDeserialize(event, nullptr);
  g_ScriptCalls.clear();
  Invoke(event, 1.0f);
  EXPECT_EQ((Calls{"ListenerBase.Inherited"}), g_ScriptCalls);
}

TEST_F(EventTest, AnInvocationWalksASnapshotOfItsListeners) {
  // Statics, because the hook below captures nothing and has no other way to reach the event and
  // its callbacks. They are assigned again on each run of the test.
  static OrvexEngine_Events_OrvexEvent_1_System_Single_o* s_Event;
  static OrvexEngine_Events_OrvexAction_1_System_Single_o* s_Added;
  static OrvexEngine_Events_OrvexAction_1_System_Single_o* s_Removed;
  s_Event = NewFloatEvent();
  s_Added = FloatCallback("Hidden");
  s_Removed = FloatCallback("OnFloat");
  // Mutate, the first listener, adds Hidden and removes OnFloat while the event runs.
  g_EventHook = [](void*) {
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(s_Event, s_Added, nullptr);
    OrvexEngine_Events_OrvexEvent_1_RemoveListener_System_Single(s_Event, s_Removed, nullptr);
  };
  // Mutate takes no parameter, so it does not fit the float event's AddListener. A callback
  // without arguments is made through the plain event's GetDelegate and added by the base class's
  // AddCall. Being added first, it runs before OnFloat.
  OrvexEngine_Events_OrvexEventBase_AddCall(
      s_Event, OrvexEngine_Events_OrvexEvent_GetDelegate(nullptr, Listener(), Method(Listener(), "Mutate", {}), nullptr), nullptr);
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(s_Event, s_Removed, nullptr);
  Invoke(s_Event, 2.0f);
  // OnFloat has been removed by the time its turn comes and still runs, while Hidden has been
  // added and does not: the invocation keeps the listeners it started with.
  EXPECT_EQ((Calls{"Listener.Mutate", "Listener.OnFloat 2"}), g_ScriptCalls);
  // Without the hook the second Mutate changes nothing, so the next Invoke shows exactly the list
  // the first one left behind. The hook is a global and would otherwise outlast this test.
  g_EventHook = nullptr;
  g_ScriptCalls.clear();
  Invoke(s_Event, 3.0f);
  EXPECT_EQ((Calls{"Listener.Mutate", "Listener.Hidden 3"}), g_ScriptCalls);
}

TEST_F(EventTest, AListenersExceptionEndsTheInvocationAndReachesTheCaller) {
  auto* event = NewFloatEvent();
  Store(event, "Fail", 1);
  Store(event, "OnVoid", 1);
  // The error leaves Invoke itself. Fail records its call before it raises, so it appears in the
  // list, and OnVoid after it is not reached.
  EXPECT_EQ("System.InvalidOperationException: listener failed", Raised([&] { Invoke(event, 1.0f); }));
  EXPECT_EQ((Calls{"Listener.Fail"}), g_ScriptCalls);
}

TEST_F(EventTest, ListenersOfADestroyedTargetStayRegisteredButAreNotCalled) {
  GameObject& other = m_World.Object("other");
  MonoBehaviour& doomed = m_World.Attach(other, m_World.Script("Events.Tests", "Listener"));
  auto* event = NewFloatEvent();
  Store(event, "OnVoid", 1, Obj(doomed.GetInstance()));
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(event, FloatCallback("OnFloat", Obj(doomed.GetInstance())), nullptr);
  Store(event, "OnInt", 3);
  // This first Invoke builds the stored calls while the target is alive. The runtime OnFloat comes
  // last although it was added before the stored OnInt.
  Invoke(event, 1.0f);
  EXPECT_EQ((Calls{"Listener.OnVoid", "Listener.OnInt 0", "Listener.OnFloat 1"}), g_ScriptCalls);
  DestroyObjectImmediate(&doomed, false);
  g_ScriptCalls.clear();
  // Nothing has marked the event dirty since, so the same built calls are walked again. The two on
  // the destroyed behaviour are passed over one by one at call time, and OnInt between them still
  // runs.
  Invoke(event, 1.0f);
  EXPECT_EQ((Calls{"Listener.OnInt 0"}), g_ScriptCalls);
}

TEST_F(EventTest, RemoveListenerTakesEveryMatchingRuntimeCallAndLeavesStoredOnes) {
  auto* event = NewFloatEvent();
  Store(event, "OnFloat", 0);
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(event, FloatCallback("OnFloat"), nullptr);
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(event, FloatCallback("Hidden"), nullptr);
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(event, FloatCallback("OnFloat"), nullptr);
  // A callback object of its own over the same target and method.
  OrvexEngine_Events_OrvexEvent_1_RemoveListener_System_Single(event, FloatCallback("OnFloat"), nullptr);
  // Four listeners were registered, three of them over OnFloat. Both runtime ones are gone after
  // the single removal, which leaves the stored record and Hidden, each called with 4.
  Invoke(event, 4.0f);
  EXPECT_EQ((Calls{"Listener.OnFloat 4", "Listener.Hidden 4"}), g_ScriptCalls);
}

// A listener added without a callback has nothing to call; the event's other listeners keep running.
TEST_F(EventTest, AListenerAddedWithoutACallbackIsSkipped) {
  auto* event = NewFloatEvent();
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(event, nullptr, nullptr);
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(event, FloatCallback("OnFloat"), nullptr);
  // Invoked twice, so that the empty entry is shown to be harmless on the first walk and on a
  // later one.
  EXPECT_EQ("", Raised([&] { Invoke(event, 5.0f); }));
  EXPECT_EQ("", Raised([&] { Invoke(event, 6.0f); }));
  EXPECT_EQ((Calls{"Listener.OnFloat 5", "Listener.OnFloat 6"}), g_ScriptCalls);
  // The same for the event without arguments, where the empty entry is the only listener and
  // Invoke has nothing to run.
  auto* plain = orvex_engine::New<OrvexEngine_Events_OrvexEvent_o>(Events("OrvexEvent"));
  OrvexEngine_Events_OrvexEvent_ctor(plain, nullptr);
  OrvexEngine_Events_OrvexEvent_AddListener(plain, nullptr, nullptr);
  EXPECT_EQ("", Raised([&] { OrvexEngine_Events_OrvexEvent_Invoke(plain, nullptr); }));
}

// The checks of a call's arguments come before the question whether its callback may run; the null
// of a value argument fails only after it.
TEST_F(EventTest, ACallChecksCountAndTypesFirstAndUnboxesOnlyWhenItRuns) {
  GameObject& other = m_World.Object("other");
  MonoBehaviour& doomed = m_World.Attach(other, m_World.Script("Events.Tests", "Listener"));
  TravikClass* callClass = Instance("InvokableCall`1", Core("Single"));
  // Makes a call object directly, without an event around it, so that Invoke can be given argument
  // arrays of the wrong length or type.
  const auto callOn = [&](TravikObject* target) {
    auto* call = orvex_engine::New<OrvexEngine_Events_InvokableCall_1_System_Single_o>(callClass);
    OrvexEngine_Events_InvokableCall_1_ctor_System_Single(call, target, Method(target, "OnFloat", {Core("Single")}), nullptr);
    return call;
  };
  auto* live = callOn(Listener());
  // Has to be made before the destruction below, while the target and its method can still be
  // resolved in the ordinary way.
  auto* dead = callOn(Obj(doomed.GetInstance()));
  DestroyObjectImmediate(&doomed, false);
  float value = 8.0f;
  TravikObject* boxed = travik_value_box(Core("Single"), &value);
  TravikObject* text = Obj(Text("eight"));
  struct Case {
    OrvexEngine_Events_InvokableCall_1_System_Single_o* call;
    std::vector<TravikObject*> elements;
    const char* raised;  // the error's class, empty for none
  };
  // The dead rows show the order of the checks. A text raises even on a dead target, so the type
  // is checked before the target. A null passes the type check, then raises nothing on a dead
  // target, but on a live one it fails when the float is unboxed.
  const Case cases[] = {
      {live, {boxed}, ""},
      {live, {}, "System.ArgumentException"},
      {live, {boxed, boxed}, "System.ArgumentException"},
      {live, {text}, "System.ArgumentException"},
      {dead, {text}, "System.ArgumentException"},
      {live, {nullptr}, "System.NullReferenceException"},
      {dead, {nullptr}, ""},
  };
  for (const Case& c : cases) {
    TravikArray* args = travik_array_new(Core("Object"), static_cast<int32_t>(c.elements.size()));
    for (size_t i = 0; i < c.elements.size(); ++i) static_cast<TravikObject**>(TravikArrayElements(args))[i] = c.elements[i];
    // An empty result has no colon, so find gives npos and substr returns the empty text that
    // stands for "no error".
    const std::string raised = Raised([&] { OrvexEngine_Events_InvokableCall_1_Invoke_System_Single(c.call, args, nullptr); });
    EXPECT_EQ(c.raised, raised.substr(0, raised.find(':'))) << c.elements.size() << " elements, " << (c.call == live ? "live" : "dead");
  }
  // Of the seven rows only the first reaches the method.
  EXPECT_EQ((Calls{"Listener.OnFloat 8"}), g_ScriptCalls);
}

TEST_F(EventTest, CallConstructionRefusesMissingTargetsAndUnbindableMethods) {
  TravikClass* invokable = Events("InvokableCall");
  // Gives the empty text on success and otherwise the error's class. For a missing argument the
  // parameter's name is added, since that is what tells a missing target from a missing function.
  const auto make = [&](TravikObject* target, System_Reflection_MethodInfo_o* method) {
    try {
      auto* call = orvex_engine::New<OrvexEngine_Events_InvokableCall_o>(invokable);
      OrvexEngine_Events_InvokableCall_ctor(call, target, method, nullptr);
    } catch (const TravikExceptionWrapper& wrapper) {
      TravikObject* e = Obj(wrapper.exception);
      const std::string name = std::string(e->klass->namespaceName) + "." + e->klass->name;
      if (name != "System.ArgumentNullException") return name;
      // ArgumentNullException derives from ArgumentException, which holds the parameter name, so
      // the cast to the base layout is valid here.
      return name + " " + ScriptingStringToStdString(reinterpret_cast<System_ArgumentException_o*>(e)->paramName).c_str();
    }
    return std::string();
  };
  System_Reflection_MethodInfo_o* onVoid = Method(Listener(), "OnVoid", {});
  // With both missing the target is the one reported, so it is checked first.
  EXPECT_EQ("System.ArgumentNullException target", make(nullptr, nullptr));
  EXPECT_EQ("System.ArgumentNullException target", make(nullptr, onVoid));
  EXPECT_EQ("System.ArgumentNullException function", make(Listener(), nullptr));
  EXPECT_EQ("", make(Listener(), onVoid));
  // A method with a parameter cannot make a callback without one.
  EXPECT_EQ(0u, make(Listener(), Method(Listener(), "OnInt", {Core("Int32")})).find("System.ArgumentException"));
}

TEST_F(EventTest, StoredTypeNamesKeepOnlyTheTextBeforeTheirFirstVersionCultureOrKeyMarker) {
  struct Case {
    const char* stored;
    const char* tidied;
  };
  // In the second row Culture stands before Version, and the cut still falls at the earlier of the
  // two. The separating comma and space go with the marker, so "A.B, Lib" keeps no trailing
  // characters.
  const Case cases[] = {
      {"OrvexEngine.Transform, OrvexEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", "OrvexEngine.Transform, OrvexEngine"},
      {"A.B, Lib, Culture=neutral, Version=1.0.0.0", "A.B, Lib"},
      {"A.B, Lib, PublicKeyToken=null", "A.B, Lib"},
      {"A.B, Lib", "A.B, Lib"},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto* cache = orvex_engine::New<OrvexEngine_Events_ArgumentCache_o>(Events("ArgumentCache"));
    OrvexEngine_Events_ArgumentCache_ctor(cache, nullptr);
    cache->m_ObjectArgumentAssemblyTypeName = Text(c.stored);
    OrvexEngine_Events_ArgumentCache_OnAfterDeserialize(cache, nullptr);
    EXPECT_EQ(c.tidied, std::string(ScriptingStringToStdString(cache->m_ObjectArgumentAssemblyTypeName).c_str())) << c.stored;
  }
}

TEST_F(EventTest, ACachedArgumentIsBoxedOnceWhenTheCallIsMade) {
  auto* event = NewFloatEvent();
  Store(event, "OnFloat", 4)->m_Arguments->m_FloatArgument = 1.25f;
  // The stored call does not exist until the event has been invoked once, so this must come before
  // the list is read.
  Invoke(event, 0.0f);
  auto* calls = orvex_engine::AsObjectList(event->m_Calls->m_PersistentCalls);
  // Fatal, because the element at index 0 is read next.
  ASSERT_EQ(1, orvex_engine::Count(calls));
  // A mode 4 record is built into a cached-argument call, and the cast depends on that; another
  // mode would give another layout.
  auto* cached = reinterpret_cast<OrvexEngine_Events_CachedArgumentCall_1_System_Single_o*>(orvex_engine::At(calls, 0));
  TravikObject* box = static_cast<TravikObject**>(TravikArrayElements(cached->m_Arg1))[0];
  Invoke(event, 0.0f);
  // Compares the references and not the values: a second boxing of 1.25 would be equal but would
  // be a different object.
  EXPECT_EQ(box, static_cast<TravikObject**>(TravikArrayElements(cached->m_Arg1))[0]);
  EXPECT_EQ((Calls{"Listener.OnFloat 1.25", "Listener.OnFloat 1.25"}), g_ScriptCalls);
}

// The delegate creation the calls go through: the method's parameters and result must match the
// callback's, an instance method needs a target of its class and a static one none.
TEST_F(EventTest, DelegateCreationBindsOnlyMatchingMethods) {
  TravikClass* single = Core("Single");
  TravikClass* action = Instance("OrvexAction`1", single);
  System_Type_o* actionType = orvex_engine::TypeOf(action);
  TravikObject* listener = Listener();
  TravikObject* stranger = Obj(Text("not a listener"));
  struct Case {
    System_Reflection_MethodInfo_o* method;
    TravikObject* target;
    bool binds;
  };
  const Case cases[] = {
      {Method(listener, "OnFloat", {single}), listener, true},
      {Method(listener, "OnFloat", {single}), nullptr, false},
      {Method(listener, "OnFloat", {single}), stranger, false},
      {Method(listener, "OnInt", {Core("Int32")}), listener, false},
      {Method(listener, "OnVoid", {}), listener, false},
  };
  for (const Case& c : cases) {
    // A failed lookup must stop here, or a null method could pass for a refused binding in the
    // rows that expect one.
    ASSERT_NE(nullptr, c.method);
    // The fifth argument decides how a mismatch is reported: false gives a null delegate, true
    // raises. Each row is tried both ways.
    System_Delegate_o* made = System_Delegate_CreateDelegate(nullptr, actionType, c.target, c.method, false, nullptr);
    EXPECT_EQ(c.binds, made != nullptr);
    EXPECT_EQ(c.binds ? "" : "System.ArgumentException",
              Raised([&] { System_Delegate_CreateDelegate(nullptr, actionType, c.target, c.method, true, nullptr); }).substr(0, c.binds ? 0 : 24));
    if (made != nullptr) {
      // A bound delegate has to give back the target and the method it was made from.
      EXPECT_EQ(c.target, made->target);
      EXPECT_EQ(c.method, OrvexEngine_DelegateHelpers_GetMethodInfo(nullptr, made, nullptr));
    }
  }
  EXPECT_EQ("System.NullReferenceException", Raised([] { OrvexEngine_DelegateHelpers_GetMethodInfo(nullptr, nullptr, nullptr); }).substr(0, 29));
}

}  // namespace
