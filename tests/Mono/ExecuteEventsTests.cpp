// Event execution through the UI assembly's dispatcher on script components of one handler kind: who
// receives an event, in which order, where a hierarchy dispatch stops, and that a receiver's error is
// logged without leaving the dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "BridgeScripts.h"
#include "EventSystemScriptState.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"

using namespace bridge_test;

namespace {

using Function = OrvexEngine_EventSystems_ExecuteEvents_EventFunction_1_System_Object_o;
using GameObjectWrapper = OrvexEngine_GameObject_o;

// Finds the open generic method on ExecuteEvents by name and parameter count, then closes it over
// one type argument. The result goes last into the shared System_Object bodies, and it is how one
// body knows which handler kind it serves. A name that is not found fails the test without ending
// it, and null is returned.
const MethodInfo* Instance(const char* name, int parameters, ScriptingClassPtr argument) {
  void* iterator = nullptr;
  while (const MethodInfo* method = travik_class_get_methods(Class("OrvexEngine.EventSystems", "ExecuteEvents"), &iterator)) {
    // The parameter count is part of the match, so an overload of the same name with another count
    // is passed over.
    if (std::string(method->name) != name || (method->bits & 1) == 0 || method->parameterCount != parameters) continue;
    const TravikType* type = travik_class_get_type(argument);
    return travik::vm::GenericMethod::GetMethod(
        travik::vm::MetadataCache::GetGenericMethod(method, nullptr, travik::vm::MetadataCache::GetGenericInst(&type, 1)));
  }
  ADD_FAILURE() << name;
  return nullptr;
}

// Null stays null, so the helpers below can pass a missing target on to the dispatcher.
GameObjectWrapper* W(GameObject* gameObject) {
  return gameObject != nullptr ? static_cast<GameObjectWrapper*>(GetScriptingWrapperForObject(gameObject)) : nullptr;
}

class ExecuteEventsTest : public ::testing::Test {
 protected:
  // The list of received pokes is a global, so whatever an earlier test left there has to go.
  void SetUp() override { g_Pokes.clear(); }
  // Taken down here as well, so that a hook set by one test does not run in the next, even when
  // the test ends early on a fatal assertion.
  void TearDown() override { g_PokeHook = nullptr; }

  // Scripts are attached in the order given, behind the transform at index 0, so scripts[i]
  // becomes component i + 1. Activation comes last, when all of them are in place.
  GameObject& Make(const char* name, GameObject* parent, std::vector<const char*> scripts, bool active = true) {
    GameObject& gameObject = world.Object(name, parent);
    for (const char* script : scripts) world.Attach(gameObject, world.Script("Bridge.Scripts", script));
    if (active) gameObject.Activate();
    return gameObject;
  }
  static void* ComponentWrapper(GameObject& gameObject, int index) {
    return GetScriptingWrapperForObject(&gameObject.GetComponentAtIndex(index));
  }
  // PokeData is looked up in the test scripts' namespace, any other name in the event system's.
  // Only the base record's constructor is run, whichever class is made.
  static OrvexEngine_EventSystems_BaseEventData_o* NewData(const char* className = "BaseEventData") {
    ScriptingClassPtr klass = std::string(className) == "PokeData" ? Class("Bridge.Scripts", "PokeData")
                                                                   : Class("OrvexEngine.EventSystems", className);
    auto* data = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(ScriptingObjectNew(klass));
    OrvexEngine_EventSystems_BaseEventData_ctor(data, nullptr, nullptr);
    return data;
  }
  // EventFunction<IPokeHandler> over Poke.Call, made as compiled code makes a delegate of a static method.
  Function* PokeFunction() {
    // The delegate's class is read from the third parameter of Execute closed over IPokeHandler,
    // so it is exactly the type that this Execute expects.
    const MethodInfo* execute = Instance("Execute", 3, handler);
    auto* function = reinterpret_cast<Function*>(ScriptingObjectNew(travik_class_from_type(travik_method_get_param(execute, 2))));
    // No delegate constructor runs. The code pointer and the method are written by hand and have
    // to name the same method, here Poke.Call with its two parameters.
    function->methodPointer = reinterpret_cast<void*>(&Bridge_Scripts_Poke_Call);
    function->method_ = const_cast<MethodInfo*>(Method("Bridge.Scripts", "Poke", "Call", 2));
    return function;
  }
  bool Execute(GameObject* target, OrvexEngine_EventSystems_BaseEventData_o* data, Function* function) {
    // The handler kind is given by the last argument alone; the compiled body is the one shared by
    // all kinds.
    return OrvexEngine_EventSystems_ExecuteEvents_Execute_System_Object(nullptr, W(target), data, function, Instance("Execute", 3, handler));
  }
  GameObjectWrapper* ExecuteHierarchy(GameObject* root, OrvexEngine_EventSystems_BaseEventData_o* data) {
    return OrvexEngine_EventSystems_ExecuteEvents_ExecuteHierarchy_System_Object(nullptr, W(root), data, PokeFunction(),
                                                                                 Instance("ExecuteHierarchy", 3, handler));
  }
  // Takes a wrapper and not a GameObject, so that the wrapper of an object already destroyed can
  // be passed in.
  GameObjectWrapper* GetEventHandler(GameObjectWrapper* root) {
    return OrvexEngine_EventSystems_ExecuteEvents_GetEventHandler_System_Object(nullptr, root, Instance("GetEventHandler", 1, handler));
  }

  ScriptWorld world;
  // Declared after the world on purpose: members are initialised in order, and the class is looked
  // up only once the world is up.
  ScriptingClassPtr handler = Class("Bridge.Scripts", "IPokeHandler");
};

TEST_F(ExecuteEventsTest, ExecuteCallsEveryEligibleHandlerOfTheTargetInComponentOrder) {
  struct Case {
    const char* what;
    std::vector<const char*> scripts;
    bool active;
    int disabled;                  // index of a component to disable, or -1
    std::vector<int> received;     // component indices, in call order
    size_t errors;
  };
  // Component 0 is the transform.
  const Case cases[] = {
      {"two receivers around a script of no handler kind", {"PokeReceiver", "Marked", "PokeReceiver"}, true, -1, {1, 3}, 0},
      {"a receiver that throws does not stop the next", {"ThrowingPokeReceiver", "PokeReceiver"}, true, -1, {1, 2}, 1},
      {"only a throwing receiver still counts", {"ThrowingPokeReceiver"}, true, -1, {1}, 1},
      {"a disabled receiver is passed over", {"PokeReceiver", "PokeReceiver"}, true, 1, {2}, 0},
      {"only a disabled receiver", {"PokeReceiver"}, true, 1, {}, 0},
      {"an inactive object receives nothing", {"PokeReceiver"}, false, -1, {}, 0},
      {"no handler of the kind", {"Marked"}, true, -1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Pokes.clear();
    GameObject& target = Make("target", nullptr, c.scripts, c.active);
    // The index counts the transform, so 1 is the first script: with two receivers and 1 disabled,
    // only component 2 is called.
    if (c.disabled >= 0) static_cast<MonoBehaviour&>(target.GetComponentAtIndex(c.disabled)).SetEnabled(false);
    OrvexEngine_EventSystems_BaseEventData_o* data = NewData();
    // Started after the objects are made, so it holds only what the dispatch logs.
    LogCapture log;
    // The answer says whether there was an eligible handler, not whether one succeeded. The lone
    // throwing receiver gives true with one logged error; a disabled receiver or an inactive
    // object gives false.
    EXPECT_EQ(!c.received.empty(), Execute(&target, data, PokeFunction()));
    std::vector<void*> expected, received;
    // Indices are turned into wrappers, so the comparison below checks who was called and in which
    // order at once. In the first row these are components 1 and 3, with Marked at 2 left out.
    for (int index : c.received) expected.push_back(ComponentWrapper(target, index));
    for (const PokeReceived& poke : g_Pokes) {
      received.push_back(poke.receiver);
      EXPECT_EQ(static_cast<void*>(data), poke.data);
    }
    EXPECT_EQ(expected, received);
    size_t errors = 0;
    // Each comparison adds 0 or 1. The searched text is the throwing receiver's message, so
    // unrelated log entries do not count.
    for (const LogCapture::Entry& entry : log.Entries()) errors += entry.text.find("poke refused") != std::string::npos;
    EXPECT_EQ(c.errors, errors) << log.All();
  }
  // A null or destroyed target receives nothing.
  EXPECT_FALSE(Execute(nullptr, NewData(), PokeFunction()));
  GameObject& gone = Make("gone", nullptr, {"PokeReceiver"});
  // The wrapper has to be taken before the destruction, because afterwards the reference to the
  // native object may no longer be used.
  GameObjectWrapper* goneWrapper = W(&gone);
  DestroyObjectImmediate(&gone, false);
  g_Pokes.clear();
  // Goes to the dispatcher directly, since the Execute helper starts from a native object and this
  // one is gone.
  EXPECT_FALSE(OrvexEngine_EventSystems_ExecuteEvents_Execute_System_Object(nullptr, goneWrapper, NewData(), PokeFunction(),
                                                                            Instance("Execute", 3, handler)));
  EXPECT_TRUE(g_Pokes.empty());
}

// Whether a component is sent the kind's events: it must implement the kind, and a behaviour must be
// active and enabled; any other component of the kind always is, as it has no enabled state.
TEST_F(ExecuteEventsTest, AComponentOfTheKindThatIsNoBehaviourIsAlwaysSentTo) {
  // Component 1 stays an enabled receiver, 2 is disabled below, and 3 is a behaviour that does not
  // implement the kind.
  GameObject& target = Make("target", nullptr, {"PokeReceiver", "PokeReceiver", "Marked"});
  static_cast<MonoBehaviour&>(target.GetComponentAtIndex(2)).SetEnabled(false);
  // Made on its own and attached to no object. It implements the kind without being a behaviour,
  // so there is no active or enabled state to ask for.
  void* plain = ScriptingObjectNew(Class("Bridge.Scripts", "PokeComponent"));
  struct Case {
    void* component;
    bool sent;
    const char* what;
  };
  const Case cases[] = {
      {plain, true, "of the kind, no behaviour"},
      {ComponentWrapper(target, 1), true, "an enabled receiver"},
      {ComponentWrapper(target, 2), false, "a disabled receiver"},
      {ComponentWrapper(target, 0), false, "an engine component of no handler kind"},
      {ComponentWrapper(target, 3), false, "a behaviour of no handler kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.sent, OrvexEngine_EventSystems_ExecuteEvents_ShouldSendToComponent_System_Object(
                          nullptr, static_cast<OrvexEngine_Component_o*>(c.component), Instance("ShouldSendToComponent", 1, handler)));
  }
}

TEST_F(ExecuteEventsTest, NoErrorOfAHandlersCallLeavesExecute) {
  GameObject& target = Make("target", nullptr, {"PokeReceiver", "PokeReceiver"});
  LogCapture log;
  // A null function fails for each handler; each failure is logged and the result still counts them.
  bool result = false;
  // The lambda turns an escaping error into its class name, so a failure shows which error got out
  // and not just that one did.
  EXPECT_EQ("", [&] {
    try {
      result = Execute(&target, NewData(), nullptr);
    } catch (const TravikExceptionWrapper& escaped) {
      return ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(escaped.exception));
    }
    return std::string();
  }());
  // The result starts as false, so true can only come from an Execute that returned normally.
  EXPECT_TRUE(result);
  size_t nullErrors = 0;
  for (const LogCapture::Entry& entry : log.Entries()) nullErrors += entry.text.find("NullReferenceException") != std::string::npos;
  // One error for each of the two receivers: the first failure does not keep the second from being
  // tried.
  EXPECT_EQ(2u, nullErrors) << log.All();
}

// child (no receiver, or a disabled one) > parent (receivers as the case says) > top (a receiver).
TEST_F(ExecuteEventsTest, AHierarchyDispatchStopsAtTheFirstLevelWithEligibleHandlers) {
  struct Case {
    const char* what;
    std::vector<const char*> child;
    bool disableChild;
    std::vector<const char*> parent;
    const char* handledBy;  // null: nobody
  };
  const Case cases[] = {
      {"the child's own receiver", {"PokeReceiver"}, false, {"PokeReceiver"}, "child"},
      {"a child without receivers passes it up", {"Marked"}, false, {"PokeReceiver"}, "parent"},
      {"a disabled receiver passes it up", {"PokeReceiver"}, true, {"PokeReceiver"}, "parent"},
      {"a level whose receivers all throw still ends the walk", {}, false, {"ThrowingPokeReceiver"}, "parent"},
      {"the top when nobody below has one", {}, false, {"Marked"}, "top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh chain for each row. The top has a receiver in all of them, so a walk that went one
    // level too far would show up as a poke at the top.
    GameObject& top = Make("top", nullptr, {"PokeReceiver"});
    GameObject& parent = Make("parent", &top, c.parent);
    GameObject& child = Make("child", &parent, c.child);
    // Index 1 is the child's first script, so a row that sets this flag has to give the child at
    // least one.
    if (c.disableChild) static_cast<MonoBehaviour&>(child.GetComponentAtIndex(1)).SetEnabled(false);
    GameObject* expected = std::string(c.handledBy) == "child" ? &child : std::string(c.handledBy) == "parent" ? &parent : &top;
    g_Pokes.clear();
    LogCapture log;
    EXPECT_EQ(W(expected), ExecuteHierarchy(&child, NewData()));
    // Only that level's handlers ran.
    ASSERT_FALSE(g_Pokes.empty());
    for (const PokeReceived& poke : g_Pokes) {
      // The poke carries the managed receiver. Its native component is needed to learn which
      // object, and so which level, it belongs to.
      Component* receiver = ScriptingObjectToNative<Component>(static_cast<ScriptingObjectPtr>(poke.receiver));
      EXPECT_EQ(expected, &receiver->GetGameObject());
    }
    // Looking for the handler sends nothing and names the same level.
    g_Pokes.clear();
    // Uses the same rows, so a disabled receiver has to be passed over here too: in the third row
    // both calls answer with the parent.
    EXPECT_EQ(W(expected), GetEventHandler(W(&child)));
    EXPECT_TRUE(g_Pokes.empty());
  }
  GameObject& lone = Make("lone", nullptr, {"Marked"});
  // A chain that runs out without an eligible handler gives null, and so does a missing start.
  EXPECT_EQ(nullptr, ExecuteHierarchy(&lone, NewData()));
  EXPECT_EQ(nullptr, GetEventHandler(W(&lone)));
  EXPECT_EQ(nullptr, ExecuteHierarchy(nullptr, NewData()));
  EXPECT_EQ(nullptr, GetEventHandler(nullptr));
  GameObject& gone = Make("gone", nullptr, {"PokeReceiver"});
  GameObjectWrapper* goneWrapper = W(&gone);
  DestroyObjectImmediate(&gone, false);
  EXPECT_EQ(nullptr, GetEventHandler(goneWrapper));
}

// A receiver may start a hierarchy dispatch of its own: the inner walk ends at its own level, and the
// outer one still answers with the level it reached, whose later receivers still run.
TEST_F(ExecuteEventsTest, AHierarchyDispatchStartedByAReceiverLeavesTheOuterWalkAlone) {
  // Two receivers, so that one of them is still waiting while the first runs the inner dispatch.
  GameObject& outerTop = Make("outer top", nullptr, {"PokeReceiver", "PokeReceiver"});
  GameObject& outerMid = Make("outer mid", &outerTop, {"Marked"});
  GameObject& outerChild = Make("outer child", &outerMid, {});
  // The inner chain has four levels against the outer one's three. If both walks worked on the
  // same list of levels, the inner one would leave other contents behind for the outer.
  GameObject& innerTop = Make("inner top", nullptr, {"PokeReceiver"});
  GameObject& innerMid = Make("inner mid", &innerTop, {"Marked"});
  GameObject& innerLeaf = Make("inner leaf", &innerMid, {});
  GameObject& innerChild = Make("inner child", &innerLeaf, {"Marked"});
  // Static, because the hook captures nothing, while the function stored here captures this test's
  // locals.
  static std::function<void()> nest;
  int nested = 0;
  GameObjectWrapper* innerResult = nullptr;
  nest = [&] {
    // The hook runs for each poke, the inner one included. Counting lets only the first poke start
    // a dispatch; otherwise the inner receiver would start another one, without end.
    if (nested++ == 0) innerResult = ExecuteHierarchy(&innerChild, NewData());
  };
  g_PokeHook = [](void*, void*) { nest(); };
  EXPECT_EQ(W(&outerTop), ExecuteHierarchy(&outerChild, NewData()));
  EXPECT_EQ(W(&innerTop), innerResult);
  // The outer top's first receiver is recorded, then the inner top's, as the inner dispatch runs
  // inside the first call, and last the outer top's second receiver.
  std::vector<void*> expected = {ComponentWrapper(outerTop, 1), ComponentWrapper(innerTop, 1), ComponentWrapper(outerTop, 2)};
  std::vector<void*> received;
  for (const PokeReceived& poke : g_Pokes) received.push_back(poke.receiver);
  EXPECT_EQ(expected, received);
  // Dropped before the captured locals go out of scope, because the static itself lives on.
  nest = nullptr;
}

// The seventeen kinds, in the dispatcher's order: each kind's function, made once, checks the record
// against the kind's record type and calls that kind's method alone; a record of another type reaches
// no receiver and is logged as an argument error.
TEST_F(ExecuteEventsTest, EachKindsFunctionCallsItsOwnMethodWithItsOwnRecordType) {
  struct Kind {
    int kind;
    const char* handler;
    const char* method;
    const char* record;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    void* (*function)();
  };
  const Kind kinds[] = {
      {0, "IPointerEnterHandler", "OnPointerEnter", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_pointerEnterHandler(nullptr, nullptr)); }},
      {1, "IPointerExitHandler", "OnPointerExit", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_pointerExitHandler(nullptr, nullptr)); }},
      {2, "IPointerDownHandler", "OnPointerDown", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_pointerDownHandler(nullptr, nullptr)); }},
      {3, "IPointerUpHandler", "OnPointerUp", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_pointerUpHandler(nullptr, nullptr)); }},
      {4, "IPointerClickHandler", "OnPointerClick", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_pointerClickHandler(nullptr, nullptr)); }},
      {5, "IInitializePotentialDragHandler", "OnInitializePotentialDrag", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_initializePotentialDrag(nullptr, nullptr)); }},
      {6, "IBeginDragHandler", "OnBeginDrag", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_beginDragHandler(nullptr, nullptr)); }},
      {7, "IDragHandler", "OnDrag", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_dragHandler(nullptr, nullptr)); }},
      {8, "IEndDragHandler", "OnEndDrag", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_endDragHandler(nullptr, nullptr)); }},
      {9, "IDropHandler", "OnDrop", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_dropHandler(nullptr, nullptr)); }},
      {10, "IScrollHandler", "OnScroll", "PointerEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_scrollHandler(nullptr, nullptr)); }},
      {11, "IUpdateSelectedHandler", "OnUpdateSelected", "BaseEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_updateSelectedHandler(nullptr, nullptr)); }},
      {12, "ISelectHandler", "OnSelect", "BaseEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_selectHandler(nullptr, nullptr)); }},
      {13, "IDeselectHandler", "OnDeselect", "BaseEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_deselectHandler(nullptr, nullptr)); }},
      {14, "IMoveHandler", "OnMove", "AxisEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_moveHandler(nullptr, nullptr)); }},
      {15, "ISubmitHandler", "OnSubmit", "BaseEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_submitHandler(nullptr, nullptr)); }},
      {16, "ICancelHandler", "OnCancel", "BaseEventData", [] { return static_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_get_cancelHandler(nullptr, nullptr)); }},
  };
  // Built without Make, which looks scripts up in Bridge.Scripts, whereas this one lives in
  // Bridge.Events. It is the only script, so it sits at index 1.
  GameObject& target = world.Object("target");
  world.Attach(target, world.Script("Bridge.Events", "AllKindsReceiver"));
  target.Activate();
  void* receiver = ComponentWrapper(target, 1);
  auto newRecord = [](const char* className) {
    auto* data = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", className)));
    OrvexEngine_EventSystems_BaseEventData_ctor(data, nullptr, nullptr);
    return data;
  };
  int order = 0;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.method);
    // Holds the rows to consecutive numbers from 0, so a row left out or moved is noticed.
    EXPECT_EQ(order++, k.kind);
    void* function = k.function();
    ASSERT_NE(nullptr, function);
    // Asked for a second time, the getter has to give the same object and not an equal new one.
    EXPECT_EQ(function, k.function());
    const MethodInfo* execute = Instance("Execute", 3, Class("OrvexEngine.EventSystems", k.handler));
    // The kind's own record type, then each of the others.
    for (const char* recordClass : {"BaseEventData", "PointerEventData", "AxisEventData"}) {
      SCOPED_TRACE(recordClass);
      OrvexEngine_EventSystems_BaseEventData_o* data = newRecord(recordClass);
      // A kind that takes BaseEventData accepts all three records, as the other two derive from
      // it. The others accept only their own: OnMove fits AxisEventData, but neither
      // PointerEventData nor the base record.
      const bool fits = std::string(k.record) == "BaseEventData" || std::string(k.record) == recordClass;
      // Cleared for each record, because the fixture's SetUp clears only the pokes.
      g_KindCalls.clear();
      LogCapture log;
      // True even for a record that does not fit: the receiver was eligible and counts, while the
      // failed type check inside the function ends up in the log.
      EXPECT_TRUE(OrvexEngine_EventSystems_ExecuteEvents_Execute_System_Object(nullptr, W(&target), data, static_cast<Function*>(function),
                                                                               execute));
      if (fits) {
        // Exactly one call, so no other kind's method ran along with it. It is fatal because
        // element 0 is read next.
        ASSERT_EQ(1u, g_KindCalls.size());
        EXPECT_EQ(k.method, g_KindCalls[0].method);
        EXPECT_EQ(receiver, g_KindCalls[0].receiver);
        EXPECT_EQ(static_cast<void*>(data), g_KindCalls[0].data);
        EXPECT_EQ("", log.All());
      } else {
        EXPECT_TRUE(g_KindCalls.empty());
        EXPECT_NE(std::string::npos, log.All().find("ArgumentException")) << log.All();
        // The message has to name the type the kind wanted, not only the one it was given.
        EXPECT_NE(std::string::npos, log.All().find(std::string("OrvexEngine.EventSystems.") + k.record)) << log.All();
      }
    }
  }
}

TEST_F(ExecuteEventsTest, EventDataIsCheckedAgainstTheKindsRecordType) {
  ScriptingClassPtr base = Class("OrvexEngine.EventSystems", "BaseEventData");
  ScriptingClassPtr poke = Class("Bridge.Scripts", "PokeData");
  OrvexEngine_EventSystems_BaseEventData_o* plain = NewData();
  OrvexEngine_EventSystems_BaseEventData_o* derived = NewData("PokeData");
  const MethodInfo* asBase = Instance("ValidateEventData", 1, base);
  const MethodInfo* asPoke = Instance("ValidateEventData", 1, poke);
  // An accepted record comes back as the same object. The derived one passes for its own type and
  // for the base.
  EXPECT_EQ(static_cast<void*>(plain), OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_System_Object(nullptr, plain, asBase));
  EXPECT_EQ(static_cast<void*>(derived), OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_System_Object(nullptr, derived, asBase));
  EXPECT_EQ(static_cast<void*>(derived), OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_System_Object(nullptr, derived, asPoke));
  // Like the helper in the event tests, gives the class and message of what the call raises, or an
  // empty text.
  auto raised = [](auto call) -> std::string {
    try {
      call();
    } catch (const TravikExceptionWrapper& wrapper) {
      return ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception)) + ": " + MessageOf(wrapper.exception);
    }
    return "";
  };
  EXPECT_EQ("System.ArgumentException: Invalid type: OrvexEngine.EventSystems.BaseEventData passed to event expecting Bridge.Scripts.PokeData",
            raised([&] { OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_System_Object(nullptr, plain, asPoke); }));
  // A missing record fails with a null reference error and not with the invalid type message, even
  // where the base type is expected.
  EXPECT_EQ("System.NullReferenceException", raised([&] {
              OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_System_Object(nullptr, nullptr, asBase);
            }).substr(0, 29));
  // The handler list to fill must be given.
  GameObject& target = Make("target", nullptr, {"PokeReceiver"});
  EXPECT_EQ("System.ArgumentException", raised([&] {
              OrvexEngine_EventSystems_ExecuteEvents_GetEventList_System_Object(nullptr, W(&target), nullptr,
                                                                                Instance("GetEventList", 2, handler));
            }).substr(0, 24));
}

// Dispatch in the steady state takes its lists from the pools: the handler list pool makes one list for
// any number of dispatches, and a pooled list comes back empty.
TEST_F(ExecuteEventsTest, DispatchReusesItsPooledLists) {
  GameObject& target = Make("target", nullptr, {"PokeReceiver", "PokeReceiver"});
  Function* function = PokeFunction();
  // A first dispatch to fill the pool. The count read below is then the number of lists needed,
  // and the fifty dispatches after it must not raise it.
  Execute(&target, NewData(), function);
  ScriptingClassPtr executeEvents = Class("OrvexEngine.EventSystems", "ExecuteEvents");
  // The pool is a static field of the dispatcher class, and it is read here through the class's
  // static storage.
  auto* pool = reinterpret_cast<OrvexEngine_UI_ObjectPool_1_System_Object_o*>(
      static_cast<OrvexEngine_EventSystems_ExecuteEvents_StaticFields*>(executeEvents->staticFields)->s_HandlerListPool);
  const int32_t made = OrvexEngine_UI_ObjectPool_1_get_countAll_System_Object(pool, nullptr);
  for (int i = 0; i < 50; ++i) Execute(&target, NewData(), function);
  EXPECT_EQ(made, OrvexEngine_UI_ObjectPool_1_get_countAll_System_Object(pool, nullptr));
  // No list is still out, so each dispatch has given back what it took.
  EXPECT_EQ(0, OrvexEngine_UI_ObjectPool_1_get_countActive_System_Object(pool, nullptr));
  // 51 dispatches, counting the first one, to two receivers each.
  EXPECT_EQ(102u, g_Pokes.size());
  // The pooled list is empty again, and releasing the list on top twice is reported once.
  TravikObject* list = OrvexEngine_UI_ObjectPool_1_Get_System_Object(pool, nullptr);
  EXPECT_EQ(0, reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(list)->_size);
  LogCapture log;
  // The first release is the proper one and logs nothing; the inactive count is read after it, as
  // the value the second release must leave unchanged.
  OrvexEngine_UI_ObjectPool_1_Release_System_Object(pool, list, nullptr);
  EXPECT_EQ("", log.All());
  const int32_t inactive = OrvexEngine_UI_ObjectPool_1_get_countInactive_System_Object(pool, nullptr);
  OrvexEngine_UI_ObjectPool_1_Release_System_Object(pool, list, nullptr);
  EXPECT_NE(std::string::npos, log.All().find("already released to pool")) << log.All();
  // The list is kept once: the next two users get two different lists.
  EXPECT_EQ(inactive, OrvexEngine_UI_ObjectPool_1_get_countInactive_System_Object(pool, nullptr));
  TravikObject* first = OrvexEngine_UI_ObjectPool_1_Get_System_Object(pool, nullptr);
  TravikObject* second = OrvexEngine_UI_ObjectPool_1_Get_System_Object(pool, nullptr);
  // The list released last is handed out first. Had the second release stored it again, the next
  // Get would return the same list, and two users would share it.
  EXPECT_EQ(list, first);
  EXPECT_NE(first, second);
  // Given back in reverse order, so the pool ends with the same list on top as before.
  OrvexEngine_UI_ObjectPool_1_Release_System_Object(pool, second, nullptr);
  OrvexEngine_UI_ObjectPool_1_Release_System_Object(pool, first, nullptr);
}

}  // namespace
