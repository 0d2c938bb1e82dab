// A message logged on a worker thread reaches the threaded log event on that thread and not the
// main-thread one; the main thread's messages reach both.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "gc/GarbageCollector.h"
#include "vm/Class.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

// One handler call, holding its own copy of the text and the id of the thread the handler ran on,
// so the test can check both after the worker has ended.
struct Received {
  std::string handler;
  std::string message;
  std::thread::id thread;
};
// Guards the appends to gReceived, which come from two threads. The test clears and reads the list
// without it, which works because the worker is not running at those points.
std::mutex gLock;
std::vector<Received> gReceived;

// Keeps a message only when it starts with "logged on", since rfind from position 0 matches
// nowhere else; other text the engine logs meanwhile would upset the exact list compared at the
// end.
void Record(const char* handler, TravikString* message) {
  const std::string text = ScriptingStringToStdString(message).c_str();
  if (text.rfind("logged on", 0) != 0) return;
  std::lock_guard<std::mutex> hold(gLock);
  gReceived.push_back({handler, text, std::this_thread::get_id()});
}
void MainHandler(TravikObject*, TravikString* message, TravikString*, int32_t, const MethodInfo*) { Record("main", message); }
void ThreadedHandler(TravikObject*, TravikString* message, TravikString*, int32_t, const MethodInfo*) {
  Record("threaded", message);
}

TEST(ApplicationLogThreadTest, AWorkersMessageGoesToTheThreadedEventOnTheWorker) {
  ScopedScriptingManager manager;
  TravikClass* application = Class("OrvexEngine", "Application");
  travik::vm::Class::Init(application);
  auto* statics = static_cast<OrvexEngine_Application_StaticFields*>(application->staticFields);
  TravikClass* logCallbackClass = ScriptingClassFromType(
      ScriptingFieldGetType(ScriptingClassGetFieldFromName(Class("OrvexEngine", "Application"), "s_LogCallbackHandler")));
  void** roots = static_cast<void**>(travik::gc::GarbageCollector::AllocateFixed(2 * sizeof(void*), nullptr));
  // The delegate is filled in by hand and gets no target, so the two handlers are told apart by
  // their function. The slot must be 0 or 1, as the block holds two pointers.
  auto make = [&](void* body, int slot) {
    auto* handler = reinterpret_cast<OrvexEngine_Application_LogCallback_o*>(travik::vm::Object::New(logCallbackClass));
    handler->methodPointer = body;
    roots[slot] = handler;
    return handler;
  };
  OrvexEngine_Application_add_logMessageReceived(nullptr, make(reinterpret_cast<void*>(&MainHandler), 0), nullptr);
  OrvexEngine_Application_add_logMessageReceivedThreaded(nullptr, make(reinterpret_cast<void*>(&ThreadedHandler), 1), nullptr);
  gReceived.clear();
  std::thread::id workerId;
  {
    LogCapture log;
    ORVEX_LOG_MESSAGE("logged on the main thread");
    std::thread worker([&] {
      workerId = std::this_thread::get_id();
      for (int i = 0; i < 3; ++i) ORVEX_LOG_MESSAGE(("logged on the worker " + std::to_string(i)).c_str());
    });
    // Joining inside the capture's scope means the worker's three messages are delivered before
    // the events are emptied, and that workerId and gReceived can then be read without the lock.
    worker.join();
  }
  statics->s_LogCallbackHandler = nullptr;
  statics->s_LogCallbackHandlerThreaded = nullptr;
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, false, nullptr);
  travik::gc::GarbageCollector::FreeFixed(roots);

  const std::thread::id mainId = std::this_thread::get_id();
  std::vector<std::string> seen;
  for (const Received& r : gReceived) {
    seen.push_back(r.handler + ": " + r.message);
    // The text tells which thread is expected: "logged on the worker 1" contains "worker" and must
    // carry workerId, while "logged on the main thread" must carry mainId.
    EXPECT_EQ(r.message.find("worker") != std::string::npos ? workerId : mainId, r.thread) << r.message;
  }
  EXPECT_EQ((std::vector<std::string>{"main: logged on the main thread", "threaded: logged on the main thread",
                                      "threaded: logged on the worker 0", "threaded: logged on the worker 1",
                                      "threaded: logged on the worker 2"}),
            seen);
}

}  // namespace
