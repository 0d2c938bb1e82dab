// The asynchronous begin and end forms of the engine's callback types: the call runs on a thread of the
// runtime's pool with the arguments given (value arguments boxed on the way), the end waits for it and
// raises what the call raised, and the status record tells the call's state.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <thread>

#include "BridgeScriptState.h"
#include "BridgeTestSupport.h"
#include "EventCalls.h"
#include "EventScripts.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/String.h"

using namespace bridge_test;

namespace {

// Starts engine callbacks with BeginInvoke, waits for them with EndInvoke and checks what the
// managed listener was given and on which thread it ran. Callback finds a static method of
// Events.Tests.Listener by reflection and wraps it in a delegate; the listener bodies write to
// g_AsyncCall or g_EventSum, which the tests read. Those globals have no lock of their own, so
// they may be read only after the matching EndInvoke has returned. Results are closed at the end,
// as their wait handles hold system resources.
TravikObject* AsyncObj(void* o) { return static_cast<TravikObject*>(o); }

// Loads the script assemblies, resets the listeners' globals and keeps the managed objects of a
// test alive through GC handles.
class EventAsyncTest : public ::testing::Test {
 protected:
  EventAsyncTest() : m_Manager({"OrvexEngine.dll", "EventScripts.dll"}) {
    g_AsyncCall = {};
    g_EventSum = 0.0f;
  }
  ~EventAsyncTest() override {
    // Runs before the members are destroyed, so the scripting runtime is still up when the handles
    // are freed.
    for (ScriptingGCHandle handle : m_Handles) ScriptingGCHandleFree(handle);
  }

  // The status's wait handle (made by the end when the call had not completed yet) holds an OS event
  // until it is closed.
  static void Close(TravikObject* result) {
    System_Threading_WaitHandle_Close(System_Runtime_Remoting_Messaging_AsyncResult_get_AsyncWaitHandle(
                                          reinterpret_cast<System_Runtime_Remoting_Messaging_AsyncResult_o*>(result), nullptr),
                                      nullptr);
  }

  template <class T>
  T* Keep(T* object) {
    // The handle keeps the object alive until the test ends, even when a collection runs while the
    // call is on a pool thread and just native variables refer to it.
    m_Handles.push_back(ScriptingGCHandleNew(AsyncObj(object)));
    return object;
  }

  // A delegate of the class over Events.Tests.Listener's static method of that name and parameters.
  template <class Delegate>
  Delegate* Callback(TravikClass* delegateClass, const char* method, std::initializer_list<TravikClass*> parameters) {
    TravikArray* types = travik_array_new(Class("System", "Type"), static_cast<int32_t>(parameters.size()));
    int32_t i = 0;
    // The parameter types have to match the listener's signature in order, since they choose among
    // methods of the same name.
    for (TravikClass* p : parameters) static_cast<System_Type_o**>(TravikArrayElements(types))[i++] = orvex_engine::TypeOf(p);
    // 8 | 16 is BindingFlags.Static | BindingFlags.Public; without both, reflection would not find
    // a public static method.
    System_Reflection_MethodInfo_o* found = System_Type_GetMethod(orvex_engine::TypeOf(Class("Events.Tests", "Listener")),
                                                                  travik::vm::String::New(method), 8 | 16, nullptr, types, nullptr, nullptr);
    EXPECT_NE(nullptr, found) << method;
    // The listener is static, so the delegate is created without a target.
    return Keep(reinterpret_cast<Delegate*>(
        OrvexEngine_DelegateHelpers_CreateDelegate(nullptr, found, orvex_engine::TypeOf(delegateClass), nullptr, nullptr)));
  }

  ScopedMonoManager m_Manager;
  std::vector<ScriptingGCHandle> m_Handles;
};

TEST_F(EventAsyncTest, BothApplicationCallbacksRunOnThePoolAndTheEndWaitsForThem) {
  TravikClass* application = Class("OrvexEngine", "Application");
  // The callback class is taken from the type of the field that stores it, which saves looking up
  // a nested class by name.
  TravikClass* logClass = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(application, "s_LogCallbackHandler")));
  TravikClass* advertisingClass = nullptr;
  void* iterator = nullptr;
  // The second callback class is found as the type of the first parameter of the method that takes
  // it.
  while (const MethodInfo* m = travik_class_get_methods(application, &iterator))
    if (std::string(m->name) == "RequestAdvertisingIdentifierAsync") advertisingClass = travik_class_from_type(m->parameters[0].parameterType);
  ASSERT_NE(nullptr, advertisingClass);
  TravikClass* text = Class("System", "String");
  auto* log = Callback<OrvexEngine_Application_LogCallback_o>(logClass, "OnLog", {text, text, Class("OrvexEngine", "LogType")});
  auto* advertising = Callback<OrvexEngine_Application_AdvertisingIdentifierCallback_o>(advertisingClass, "OnAdvertising",
                                                                                       {text, Class("System", "Boolean"), text});

  TravikObject* state = Keep(AsyncObj(travik::vm::String::New("state")));
  auto* result = Keep(reinterpret_cast<System_Runtime_Remoting_Messaging_AsyncResult_o*>(OrvexEngine_Application_LogCallback_BeginInvoke(
      log, travik::vm::String::New("begun"), travik::vm::String::New("trace"), 3, nullptr, state, nullptr)));
  ASSERT_NE(nullptr, result);
  // The state object is handed back as the same reference that was passed to the begin call.
  EXPECT_EQ(state, System_Runtime_Remoting_Messaging_AsyncResult_get_AsyncState(result, nullptr));
  // Has to come before the checks on g_AsyncCall: returning from it means that the pool thread has
  // finished writing.
  OrvexEngine_Application_LogCallback_EndInvoke(log, AsyncObj(result), nullptr);
  EXPECT_TRUE(System_Runtime_Remoting_Messaging_AsyncResult_get_IsCompleted(result, nullptr));
  EXPECT_FALSE(System_Runtime_Remoting_Messaging_AsyncResult_get_CompletedSynchronously(result, nullptr));
  EXPECT_NE(nullptr, System_Runtime_Remoting_Messaging_AsyncResult_get_AsyncWaitHandle(result, nullptr));
  EXPECT_EQ("begun|trace|3", g_AsyncCall.text);
  // A call run directly by the begin form would have left this thread's id here.
  EXPECT_NE(std::this_thread::get_id(), g_AsyncCall.thread);
  Close(AsyncObj(result));

  // Reset, so that the checks below cannot pass on what the first callback left behind.
  g_AsyncCall = {};
  TravikObject* second = Keep(OrvexEngine_Application_AdvertisingIdentifierCallback_BeginInvoke(
      advertising, travik::vm::String::New("ID-7"), true, nullptr, nullptr, nullptr, nullptr));
  OrvexEngine_Application_AdvertisingIdentifierCallback_EndInvoke(advertising, second, nullptr);
  // The listener writes true as 1 and a null error message as the word null, so a null argument is
  // seen to arrive as null.
  EXPECT_EQ("ID-7|1|null", g_AsyncCall.text);
  EXPECT_NE(std::this_thread::get_id(), g_AsyncCall.thread);
  Close(second);
}

TEST_F(EventAsyncTest, AnEventCallbackRunsOnThePoolWithItsBoxedValue) {
  TravikClass* single = Class("System", "Single");
  // Builds the closed generic action over Single, the class the delegate below is created from.
  TravikClass* actionClass = orvex_engine::GenericInstance(Class("OrvexEngine.Events", "OrvexAction`1"), &single, 1);
  auto* sink = Callback<OrvexEngine_Events_OrvexAction_1_System_Single_o>(actionClass, "Sink", {single});
  TravikObject* result = Keep(OrvexEngine_Events_OrvexAction_1_BeginInvoke_System_Single(sink, 2.5f, nullptr, nullptr, nullptr));
  OrvexEngine_Events_OrvexAction_1_EndInvoke_System_Single(sink, result, nullptr);
  // The sum starts at 0 and Sink adds its argument, so 2.5 also shows that the listener ran once;
  // two runs would give 5.
  EXPECT_EQ(2.5f, g_EventSum);
  Close(result);
}

}  // namespace
