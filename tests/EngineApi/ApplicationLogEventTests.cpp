// The application's log events: handlers added and removed through the event accessors and the
// deprecated registration, called by CallLogCallback in order, and reached from the engine's log
// report through the forwarder.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Bindings/ApplicationBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "gc/GarbageCollector.h"
#include "vm/Exception.h"
#include "vm/MetadataCache.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/PlatformInvoke.h"

using namespace engine_api_test;

namespace {

using LogCallback = OrvexEngine_Application_LogCallback_o;

std::string gCalls;  // one letter per handler call
std::vector<std::string> gReceived;
std::map<TravikObject*, char> gLetters;
char gThrower = 0;

void Handler(TravikObject* target, TravikString* message, TravikString* stackTrace, int32_t type, const MethodInfo*) {
  const char letter = gLetters.count(target) != 0 ? gLetters[target] : '?';
  gCalls += letter;
  gReceived.push_back(std::string(1, letter) + "|" + ScriptingStringToStdString(message).c_str() + "|" +
                      ScriptingStringToStdString(stackTrace).c_str() + "|" + std::to_string(type));
  if (letter == gThrower)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "InvalidOperationException", "thrown by a log handler"));
}

// Handlers and their targets stay in a block the collector scans.
void** Roots() {
  static void** roots = static_cast<void**>(travik::gc::GarbageCollector::AllocateFixed(32 * sizeof(void*), nullptr));
  return roots;
}

OrvexEngine_Application_StaticFields* Statics() {
  TravikClass* application = Class("OrvexEngine", "Application");
  travik::vm::Class::Init(application);
  return static_cast<OrvexEngine_Application_StaticFields*>(application->staticFields);
}

TravikClass* FieldClass(const char* owner, const char* field) {
  return ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine", owner), field)));
}

bool ForwarderRegistered() {
  auto& callbacks = GetGlobalCallbacks().LogMessageCallbacks;
  for (uint32_t i = 0; i < callbacks.size(); ++i)
    if (callbacks[i] == &ForwardLogMessageToScripts) return true;
  return false;
}

class ApplicationLogEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    Reset();
    TravikClass* logCallbackClass = FieldClass("Application", "s_LogCallbackHandler");
    for (int i = 0; i < 4; ++i) {
      const char letter = static_cast<char>('A' + i);
      TravikObject* target = travik::vm::Object::New(Class("System", "Object"));
      gLetters[target] = letter;
      auto* handler = reinterpret_cast<LogCallback*>(travik::vm::Object::New(logCallbackClass));
      handler->methodPointer = reinterpret_cast<void*>(&Handler);
      handler->target = target;
      m_Handlers[letter] = handler;
      Roots()[2 * i] = target;
      Roots()[2 * i + 1] = handler;
    }
  }
  void TearDown() override {
    Reset();
    OrvexEngine_Application_SetLogCallbackDefined(nullptr, false, nullptr);
  }
  static void Reset() {
    Statics()->s_LogCallbackHandler = nullptr;
    Statics()->s_LogCallbackHandlerThreaded = nullptr;
    Statics()->s_RegisterLogCallbackDeprecated = nullptr;
    gCalls.clear();
    gReceived.clear();
    gLetters.clear();
    gThrower = 0;
  }
  // "m+A" adds A to the main-thread event, "t-B" removes B from the threaded one.
  void Apply(const std::string& operations) {
    std::istringstream words(operations);
    std::string op;
    while (words >> op) {
      LogCallback* handler = m_Handlers.at(op[2]);
      if (op.substr(0, 2) == "m+") OrvexEngine_Application_add_logMessageReceived(nullptr, handler, nullptr);
      if (op.substr(0, 2) == "m-") OrvexEngine_Application_remove_logMessageReceived(nullptr, handler, nullptr);
      if (op.substr(0, 2) == "t+") OrvexEngine_Application_add_logMessageReceivedThreaded(nullptr, handler, nullptr);
      if (op.substr(0, 2) == "t-") OrvexEngine_Application_remove_logMessageReceivedThreaded(nullptr, handler, nullptr);
    }
  }
  static std::string Dispatch(bool mainThread) {
    gCalls.clear();
    OrvexEngine_Application_CallLogCallback(nullptr, ScriptingStringNew("message"), ScriptingStringNew("trace"), 2,
                                            mainThread, nullptr);
    return gCalls;
  }
  std::map<char, LogCallback*> m_Handlers;
};

TEST_F(ApplicationLogEventTest, HandlersAreCalledInTheOrderTheEventsHoldThem) {
  struct Case {
    const char* operations;
    const char* onMainThread;
    const char* elsewhere;
  };
  const Case cases[] = {
      {"m+A m+B m+C", "ABC", ""},
      {"m+A t+B", "AB", "B"},
      {"t+A m+B", "BA", "A"},  // the main-thread handler comes first
      {"m+A m+A", "AA", ""},
      {"m+A m+A m-A", "A", ""},
      {"m+A m+B m+A m-A", "AB", ""},
      {"m+A m+B m+C m-B", "AC", ""},
      {"m+A m+B m+C m-A m-C", "B", ""},
      {"m+A m-A", "", ""},
      {"m-A", "", ""},
      {"m+A t-A", "A", ""},  // removing from the other event changes nothing
      {"t+A t+B t+A t-A", "AB", "AB"},
      {"m+A t+A m-A", "A", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operations);
    Statics()->s_LogCallbackHandler = nullptr;
    Statics()->s_LogCallbackHandlerThreaded = nullptr;
    Apply(c.operations);
    EXPECT_EQ(c.onMainThread, Dispatch(true));
    EXPECT_EQ(c.elsewhere, Dispatch(false));
  }
}

TEST_F(ApplicationLogEventTest, EachHandlerGetsTheMessageTraceAndType) {
  Apply("m+A t+B");
  gReceived.clear();
  OrvexEngine_Application_CallLogCallback(nullptr, ScriptingStringNew("hello \xE2\x9A\xBD"), ScriptingStringNew("at Game.Start ()"), 4,
                                          true, nullptr);
  EXPECT_EQ((std::vector<std::string>{"A|hello \xE2\x9A\xBD|at Game.Start ()|4", "B|hello \xE2\x9A\xBD|at Game.Start ()|4"}),
            gReceived);
}

TEST_F(ApplicationLogEventTest, AddingDefinesTheForwarderAndRemovingLeavesIt) {
  ASSERT_FALSE(ForwarderRegistered());
  Apply("t+A");
  EXPECT_TRUE(ForwarderRegistered());
  Apply("t-A");
  EXPECT_TRUE(ForwarderRegistered());
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, false, nullptr);
  Apply("m+B");
  EXPECT_TRUE(ForwarderRegistered());
}

TEST_F(ApplicationLogEventTest, TheDeprecatedRegistrationKeepsOneHandler) {
  LogCallback* a = m_Handlers['A'];
  LogCallback* b = m_Handlers['B'];
  // A threaded, then B on the main thread: B in the main-thread event only, A in neither.
  OrvexEngine_Application_RegisterLogCallback_Threaded(nullptr, a, true, nullptr);
  EXPECT_EQ("A", Dispatch(true));
  OrvexEngine_Application_RegisterLogCallback_Threaded(nullptr, b, false, nullptr);
  EXPECT_EQ("B", Dispatch(true));
  EXPECT_EQ("", Dispatch(false));
  // Null takes the registered one out of both events and registers nothing.
  OrvexEngine_Application_RegisterLogCallback(nullptr, nullptr, nullptr);
  EXPECT_EQ("", Dispatch(true));
  EXPECT_EQ(nullptr, Statics()->s_RegisterLogCallbackDeprecated);
  // What was added through the events stays: only one copy of the registered handler goes.
  Apply("m+C m+A");
  OrvexEngine_Application_RegisterLogCallback(nullptr, a, nullptr);
  EXPECT_EQ("CAA", Dispatch(true));
  OrvexEngine_Application_RegisterLogCallback(nullptr, b, nullptr);
  EXPECT_EQ("CAB", Dispatch(true));
  // The registration method says it is deprecated and what to use.
  const MethodInfo* method = ScriptingClassFindMethod(Class("OrvexEngine", "Application"), "RegisterLogCallback", 1);
  ASSERT_NE(nullptr, method);
  TravikClass* obsolete = Class("System", "ObsoleteAttribute");
  const TravikCustomAttributesCache* attributes = travik::vm::MetadataCache::GetCustomAttributesCache(method->customAttributeIndex);
  ASSERT_NE(nullptr, attributes);
  ASSERT_EQ(1, attributes->count);
  TravikObject* attribute = attributes->attributes[0];
  ASSERT_EQ(obsolete, attribute->klass);
  EXPECT_EQ("Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.",
            std::string(ScriptingStringToStdString(reinterpret_cast<System_ObsoleteAttribute_o*>(attribute)->_message).c_str()));
}

TEST_F(ApplicationLogEventTest, AHandlerOfAnotherDelegateClassIsRefused) {
  TravikClass* otherClass = FieldClass("CullingGroup", "m_OnStateChanged");
  auto* other = reinterpret_cast<LogCallback*>(travik::vm::Object::New(otherClass));
  Roots()[20] = other;
  // Alone it would be stored as the handler: the cast check stops it and nothing changes.
  EXPECT_EQ("System.InvalidCastException: Unable to cast object of type 'StateChanged' to type 'LogCallback'.",
            Raised([&] { OrvexEngine_Application_add_logMessageReceived(nullptr, other, nullptr); }));
  EXPECT_EQ(nullptr, Statics()->s_LogCallbackHandler);
  // Beside a handler, the combination itself refuses the mix.
  Apply("t+A");
  EXPECT_EQ("System.ArgumentException: Delegates to combine or remove must be of the same type.",
            Raised([&] { OrvexEngine_Application_add_logMessageReceivedThreaded(nullptr, other, nullptr); }));
  EXPECT_EQ("A", Dispatch(false));
}

// The engine's own log report, through the forwarder, with a scripting manager loaded as in the player.
TEST_F(ApplicationLogEventTest, EngineLogMessagesReachTheHandlersThroughTheForwarder) {
  ScopedScriptingManager manager;
  Apply("m+A");
  gReceived.clear();
  {
    LogCapture log;
    ORVEX_LOG_WARNING("a warning the engine logs");
  }
  ASSERT_EQ(1u, gReceived.size());
  EXPECT_EQ(0u, gReceived[0].rfind("A|a warning the engine logs|", 0)) << gReceived[0];
  EXPECT_EQ('2', gReceived[0].back());
}

// A handler that throws stops the handlers behind it for that message, as a combined call does; the
// message is still printed, nothing reaches the engine's caller, and the next message is delivered.
TEST_F(ApplicationLogEventTest, AThrowingHandlerStopsTheChainForThatMessageOnly) {
  ScopedScriptingManager manager;
  Apply("m+A m+B t+C");
  gThrower = 'B';
  LogCapture log;
  ORVEX_LOG_MESSAGE("first message");
  EXPECT_EQ("AB", gCalls);
  EXPECT_TRUE(log.Contains("first message")) << log.All();
  gThrower = 0;
  gCalls.clear();
  ORVEX_LOG_MESSAGE("second message");
  EXPECT_EQ("ABC", gCalls);
  std::string all = log.All();
  EXPECT_NE(std::string::npos, all.find("second message")) << all;
}

// Delegates of both application callback types made from native functions: each string reaches the
// function as a NUL-terminated UTF-8 text (a null string as null), the bool and the log type as integers.
std::vector<std::string> gNativeCalls;

std::string NativeText(const char* text) { return text == nullptr ? std::string("(null)") : "'" + std::string(text) + "'"; }

void NativeLog(const char* message, const char* stackTrace, int32_t type) {
  gNativeCalls.push_back("log " + NativeText(message) + " " + NativeText(stackTrace) + " " + std::to_string(type));
}

void NativeAdvertising(const char* identifier, int32_t tracking, const char* error) {
  gNativeCalls.push_back("id " + NativeText(identifier) + " " + std::to_string(tracking) + " " + NativeText(error));
}

TEST_F(ApplicationLogEventTest, DelegatesMadeFromNativeFunctionsGetUtf8TextsAndIntegers) {
  gNativeCalls.clear();
  auto* log = reinterpret_cast<LogCallback*>(travik::vm::PlatformInvoke::MarshalFunctionPointerToDelegate(
      reinterpret_cast<void*>(&NativeLog), FieldClass("Application", "s_LogCallbackHandler")));
  Roots()[10] = log;
  OrvexEngine_Application_add_logMessageReceived(nullptr, log, nullptr);
  OrvexEngine_Application_CallLogCallback(nullptr, ScriptingStringNew("gr\xc3\xbc\xc3\x9f"), nullptr, 3, true, nullptr);
  // The nested callback class, as the advertising request's parameter names it.
  TravikClass* advertisingClass = nullptr;
  void* iterator = nullptr;
  while (const MethodInfo* m = travik_class_get_methods(Class("OrvexEngine", "Application"), &iterator))
    if (std::string(m->name) == "RequestAdvertisingIdentifierAsync") advertisingClass = travik_class_from_type(m->parameters[0].parameterType);
  ASSERT_NE(nullptr, advertisingClass);
  auto* advertising = reinterpret_cast<OrvexEngine_Application_AdvertisingIdentifierCallback_o*>(
      travik::vm::PlatformInvoke::MarshalFunctionPointerToDelegate(reinterpret_cast<void*>(&NativeAdvertising), advertisingClass));
  Roots()[11] = advertising;
  OrvexEngine_Application_AdvertisingIdentifierCallback_Invoke(advertising, ScriptingStringNew("ABC-1"), true, nullptr, nullptr);
  OrvexEngine_Application_AdvertisingIdentifierCallback_Invoke(advertising, nullptr, false, ScriptingStringNew(""), nullptr);
  EXPECT_EQ((std::vector<std::string>{"log 'gr\xc3\xbc\xc3\x9f' (null) 3", "id 'ABC-1' 1 (null)", "id (null) 0 ''"}), gNativeCalls);
}

}  // namespace
